// Printing and drawing through the error trap: each call is one operation of
// the current line.
#pragma once
#include <initializer_list>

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
// A point of the graphics screen.
void plotPoint(Job& job, Real x, Real y);

}  // namespace sorvek
