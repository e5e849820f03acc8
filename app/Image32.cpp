#include "Image32.h"
