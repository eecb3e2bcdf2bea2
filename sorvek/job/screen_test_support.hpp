// The checks of a screen for sorvek's tests: those of the test kit.
#pragma once
#include "sorvek/job/job_test_support.hpp"
#include "testkit/screen_matchers.hpp"

namespace sorvek::testing {

using testkit::CellsAre;
using testkit::CursorAt;
using testkit::HasRow;
using testkit::HasRowTimes;
using testkit::HasRowsOfScreenFile;
using testkit::HasRunOfRows;
using testkit::HasShown;
using testkit::IsScreenFile;
using testkit::RowIs;
using testkit::RowsAre;
using testkit::RowsFrom;
using testkit::Shows;
using testkit::TextAt;

}  // namespace sorvek::testing
