#include <gtest/gtest.h>

#include "crypt/pc1.h"
#include "test_support.h"
