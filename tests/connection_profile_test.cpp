// The checks of a connection profile's values on tables of texts: what each
// accepts, and the message naming the setting or option of what it refuses.
#include "host/connection_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/expect_throw_msg.h"

namespace velmora {
namespace {

TEST(ProfileChecks, ASwitchIsExactlyZeroOrOne) {
  EXPECT_FALSE(ParseSwitch("0", "TLS", "/w/Velmora.ini"));
  EXPECT_TRUE(ParseSwitch("1", "TLS", "/w/Velmora.ini"));
  for (const std::string text : {"", "yes", "true", "on", "Y", "2", "01", "1 ", "-0"}) {
    EXPECT_THROW_MSG(ParseSwitch(text, "Passivo", "/w/Velmora.ini"), ProfileValueError,
                     "Settings file \"/w/Velmora.ini\": Passivo=" + text +
                         " is not allowed; Passivo takes 0 or 1.");
  }
}

TEST(ProfileChecks, AConnectionCountIsOneDigitFromOneToEight) {
  for (const auto& [text, count] :
       std::vector<std::pair<std::string, int>>{{"", 1}, {"1", 1}, {"2", 2}, {"8", 8}}) {
    EXPECT_EQ(ParseConnectionCount(text, "The option --connections"), count) << text;
  }
  for (const std::string text :
       {"0", "9", "10", "01", "08", "-1", "+2", "2x", "due", "3 4", " 4"}) {
    EXPECT_THROW_MSG(ParseConnectionCount(text, SettingName("Connessioni")), ProfileValueError,
                     "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not \"" +
                         text + "\".");
    EXPECT_THROW_MSG(
        ParseConnectionCount(text, "The option --connections"), ProfileValueError,
        "The option --connections must be a number from 1 to 8, not \"" + text + "\".");
  }
}

// What an operation is given goes through the same check, with the
// messages of the keys.
TEST(ProfileChecks, AProfileOutsideWhatItsKeysAllowIsRefused) {
  EXPECT_NO_THROW(RequireValidProfile({}));
  EXPECT_NO_THROW(RequireValidProfile({.ccsid = kMaxCcsid, .connections = kMaxConnections}));
  for (int connections : {0, 9, -1}) {
    EXPECT_THROW_MSG(RequireValidProfile({.connections = connections}), ProfileValueError,
                     "The setting Connessioni in Velmora.ini must be a number from 1 to 8, not \"" +
                         std::to_string(connections) + "\".");
  }
  EXPECT_THROW_MSG(RequireValidProfile({.ccsid = 65535}), ProfileValueError,
                   "The CCSID \"65535\" must be a whole number from 1 to 65533.");
}

}  // namespace
}  // namespace velmora
