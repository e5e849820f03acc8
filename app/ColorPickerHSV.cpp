#include "ColorPickerHSV.h"
