// The watch over the printouts while a key is awaited (Console's watch
// task): they are moved on, and one that failed is told on the message line
// at once, whatever screen is open.
#pragma once

#include <functional>

namespace pivex {

class Console;
class Printer;

/// The watch task for `console` over `printer`'s printouts.
std::function<bool()> printout_watch(Console& console, Printer& printer);

}  // namespace pivex
