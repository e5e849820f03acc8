#include "ImageHistoryManager.h"
