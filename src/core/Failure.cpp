#include "core/Failure.h"
