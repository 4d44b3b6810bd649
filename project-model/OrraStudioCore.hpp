#pragma once

// The project model: the ".vorra" project package, its area files and records.

#include "project-model/package/AreaFile.hpp"
