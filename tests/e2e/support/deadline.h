// The shared bounded waits, under the names the whole-program harness spells them with.
#pragma once

#include "bounded_wait.h"

namespace varnel::e2e {

using test::After;
using test::Clock;
using test::Deadline;
using test::Expired;
using test::PollUntil;

} // namespace varnel::e2e
