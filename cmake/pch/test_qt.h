// SPDX-License-Identifier: Apache-2.0
// The tests' headers with Qt's widgets, for the tests of windows. Not QTest:
// it reads QT_TESTCASE_BUILDDIR, which Qt sets per test program, so a header
// with it would fit only one program.
#pragma GCC system_header

#include "cmake/pch/qt.h"
#include "cmake/pch/test.h"
