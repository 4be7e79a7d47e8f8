// Whether the tests run under Wine rather than Windows. Wine's sockets report
// a connection that the peer resets (RST) as an orderly end of the data, or
// as error 59 "Unexpected network error.", where Windows reports 10054; the
// few tests of resets skip themselves there.
#pragma once

namespace velmora::testing {

bool RunningUnderWine();

}  // namespace velmora::testing
