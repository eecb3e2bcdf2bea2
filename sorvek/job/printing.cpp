/*
 * Runs console and graphics calls inside job.attempt, so that an error they raise meets the job's
 * trap and the call counts as one operation. A print at a given place counts as two, a cursor move
 * and a print, although on the screen a single console call does both. The functions for such
 * prints therefore add the operation that has no attempt of its own through countOperations.
 */
#include "sorvek/job/printing.hpp"

namespace sorvek {

namespace {

void printItems(Job& job, std::initializer_list<Bytes> items, bool lineEnd) {
    Console& console = job.services.console;
    job.attempt([&] {
        for (const Bytes& item : items) console.printText(item);
        if (lineEnd) console.printLineEnd();
    });
}

}  // namespace

void printLine(Job& job, std::initializer_list<Bytes> items) { printItems(job, items, true); }

void printWithoutLineEnd(Job& job, std::initializer_list<Bytes> items) {
    printItems(job, items, false);
}

void endLine(Job& job) {
    job.attempt([&] { job.services.console.printLineEnd(); });
}

void clearScreen(Job& job) {
    job.attempt([&] { job.services.console.clearScreen(); });
}

void moveCursor(Job& job, int row, int column) {
    job.attempt([&] { job.services.console.setCursor(i16(row), i16(column)); });
}

void printLineAt(Job& job, int row, int column, std::initializer_list<std::string_view> items) {
    Console& console = job.services.console;
    if (row < 1 || row > console.height() || column < 1 || column > console.width()) {
        // Off the screen: the cursor stays, and the texts go where it is.
        moveCursor(job, row, column);
        job.attempt([&] {
            for (const std::string_view item : items) console.printText(Bytes(item));
            console.printLineEnd();
        });
        return;
    }
    // printAt moves the cursor itself, so this count stands for the moveCursor that is not called.
    job.countOperations(1);
    job.attempt([&] { console.printAt(row, column, items); });
}

void printNumberAt(Job& job, int row, int column, Real value) {
    Console& console = job.services.console;
    if (row < 1 || row > console.height() || column < 1 || column > console.width()) {
        // Off the screen the number goes on as text, so that printLineAt's branch for that case
        // serves both.
        printLineAt(job, row, column, {formatNumber(value, 7)});
        return;
    }
    job.countOperations(1);
    job.attempt([&] { console.printNumberAt(row, column, value, 7); });
}

void plotPoint(Job& job, Real x, Real y) {
    job.attempt([&] { job.services.screens.setPoint(x, y); });
}

void plotPoint(Job& job, int x, int y) {
    job.attempt([&] { job.services.screens.setPoint(x, y); });
}

void plotPoints(Job& job, std::initializer_list<std::pair<int, int>> points) {
    // An empty list would otherwise count -1 operations below.
    if (points.size() == 0) return;
    // Setting a point cannot fail: the operations after the first count as
    // done with it.
    job.attempt([&] { job.services.screens.setPoints(points); });
    // With 5 points the attempt counts as 1 and this adds 4.
    job.countOperations(static_cast<int>(points.size()) - 1);
}

}  // namespace sorvek
