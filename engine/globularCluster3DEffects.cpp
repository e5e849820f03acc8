// Finishing effects of the cluster engine: foreground stars, sensor noise and the tint ring.
#include "globularCluster3D.h"
