#pragma once

#include "app/core/BrevanoError.h"

// A media file of a project that could not be read, written, copied, moved or deleted. The user
// text names at most the file's own name; the path and the system's reason go in the detail.
class ProjectMediaError : public BrevanoError
{
public:
    using BrevanoError::BrevanoError;
};
