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

void plotPoint(Job& job, Real x, Real y) {
    job.attempt([&] { job.services.screens.setPoint(x, y); });
}

}  // namespace sorvek
