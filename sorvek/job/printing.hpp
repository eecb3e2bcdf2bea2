// Printing and drawing through the error trap: each call is one operation of
// the current line.
#pragma once
#include <initializer_list>
#include <string_view>
#include <utility>

#include "sorvek/job/job.hpp"

namespace sorvek {

// The texts in order, each with its own wrap check, then a line end.
void printLine(Job& job, std::initializer_list<Bytes> items);
// The texts in order, each with its own wrap check; the line stays open.
void printWithoutLineEnd(Job& job, std::initializer_list<Bytes> items);
// A line end alone: an empty line, or the end of the current one.
void endLine(Job& job);
void clearScreen(Job& job);
// The cursor to row and column (from 1).
void moveCursor(Job& job, int row, int column);
// moveCursor(row, column), then the texts and a line end as printLine does:
// two operations of the line. A print on the screen may be drawn later
// (Console::printAt), which the displays of a run use for what they print
// again and again at the same place.
void printLineAt(Job& job, int row, int column, std::initializer_list<std::string_view> items);
// The same for a number in the number format (7 digits).
void printNumberAt(Job& job, int row, int column, Real value);
// A point of the graphics screen.
void plotPoint(Job& job, Real x, Real y);
void plotPoint(Job& job, int x, int y);
// plotPoint of each, an operation each; the screen is told of them once.
void plotPoints(Job& job, std::initializer_list<std::pair<int, int>> points);

}  // namespace sorvek
