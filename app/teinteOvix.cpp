#include "teinteOvix.h"
