#pragma once

#include "app/core/CancelToken.h"
#include "app/secrets/StoreAccessGap.h"

#include <exception>

namespace PlayUploader {

// The error rule shared by the Play runs: a cancellation or an access gap ends the run (thrown on
// from here); any other failure is handed to `handle`, whose result is returned.
template <typename Handle> auto sortedFailure(std::exception_ptr failure, Handle &&handle)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Cancelled &) {
        throw Cancelled();
    } catch (const StoreAccessGap &) {
        throw;
    } catch (const std::exception &error) {
        return handle(error);
    }
}

} // namespace PlayUploader
