#include "engine/run_controller.h"
#include <gtest/gtest.h>
