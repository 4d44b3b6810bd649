#include "VantrelCore/support/WorkerThread.hpp"

namespace vantrel::WorkerThread {

FailureSeam<bool>& failureSeam() {
    static FailureSeam<bool> seam;
    return seam;
}

} // namespace vantrel::WorkerThread
