#include "addNoiseBackGround.h"
