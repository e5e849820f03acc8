#include "HandlerGuard.h"
