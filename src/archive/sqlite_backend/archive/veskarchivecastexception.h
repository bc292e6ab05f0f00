#pragma once

#include <exception>

namespace VeskArchive {

// A cell that should hold an integer does not; caught inside the module.
class VeskArchiveCastException : public std::exception
{
};

} // namespace VeskArchive
