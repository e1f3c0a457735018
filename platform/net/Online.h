#pragma once
// Whether the system reports a network connection, asked of Qt's network information on first use.

namespace zv::net {

// False only when the system reports no connection; a system that cannot tell counts as online.
bool SystemReportsOnline();

} // namespace zv::net
