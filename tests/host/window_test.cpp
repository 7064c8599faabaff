#include "host_test.h"
