#include "veskarchivebackend.h"

VeskArchiveBackend::~VeskArchiveBackend() = default;

void VeskArchiveBackend::compact() { }
