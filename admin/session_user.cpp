#include "admin/session_user.h"

namespace qvr {

TSessionUser SessionUser;

} // namespace qvr
