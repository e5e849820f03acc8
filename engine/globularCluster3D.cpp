// Creation, generation, rotation, drawing and sprite sets of the cluster engine.
#include "globularCluster3D.h"
