// One running program per library: a later start on the same library hands
// its line to the first and gets its answer; other libraries never meet; a
// socket a crashed run left behind is taken over; a start that says nothing
// cannot hold the running program.
#include "base/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/private_home.h"

namespace {

class SingleInstanceTest : public PrivateHomeTest {
 protected:
  void SetUp() override {
    PrivateHomeTest::SetUp();
    std::filesystem::create_directories(root_ + "/run");
    Set("XDG_RUNTIME_DIR", root_ + "/run");
  }

  // Answers one start on `listener` from another thread, as the window
  // thread does when the socket becomes readable; `heard` gets its line.
  static std::thread AnswerOneStart(InstanceListener& listener, std::string* heard,
                                    const std::string& answer) {
    return std::thread([&listener, heard, answer] {
      pollfd wait{listener.Descriptor(), POLLIN, 0};
      if (poll(&wait, 1, 60000) != 1) return;
      listener.AnswerOne([&](const std::string& line) {
        *heard = line;
        return answer;
      });
    });
  }

  static bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
  }
};

TEST_F(SingleInstanceTest, ALaterStartOnTheSameLibraryHandsOverAndOthersRunAlone) {
  const std::string library = root_ + "/data/tavelin/library";
  InstanceClaim first = ClaimLibraryInstance(library, "first");
  ASSERT_EQ(first.outcome, InstanceClaim::Outcome::kFirst) << first.error;
  ASSERT_TRUE(first.listener.Listening());

  // The same library, named through a link and with a trailing slash.
  std::filesystem::create_directories(root_ + "/data");
  std::filesystem::create_directory_symlink(root_ + "/data", root_ + "/link");
  std::string heard;
  std::thread answering = AnswerOneStart(first.listener, &heard, "running here");
  const InstanceClaim later = ClaimLibraryInstance(root_ + "/link/tavelin/library/", "second");
  answering.join();
  EXPECT_EQ(later.outcome, InstanceClaim::Outcome::kHandedOver) << later.error;
  EXPECT_EQ(later.answer, "running here");
  EXPECT_EQ(heard, "second");
  EXPECT_FALSE(later.listener.Listening());

  // Another home's library listens on a socket of its own.
  InstanceClaim other = ClaimLibraryInstance(root_ + "/other/library", "other");
  EXPECT_EQ(other.outcome, InstanceClaim::Outcome::kFirst) << other.error;
  EXPECT_NE(InstanceSocketPath(root_ + "/other/library"), InstanceSocketPath(library));

  // Once the first has ended, the next start on its library is the first.
  const std::string socketPath = InstanceSocketPath(library);
  first.listener = InstanceListener();
  EXPECT_FALSE(Exists(socketPath));
  const InstanceClaim next = ClaimLibraryInstance(library, "next");
  EXPECT_EQ(next.outcome, InstanceClaim::Outcome::kFirst) << next.error;
}

TEST_F(SingleInstanceTest, TheLibraryFolderNamesOneSocketBeforeAndAfterItIsMade) {
  std::filesystem::create_directories(root_ + "/data");
  std::filesystem::create_directory_symlink(root_ + "/data", root_ + "/link");
  const std::string before = InstanceSocketPath(root_ + "/link/tavelin/library");
  EXPECT_EQ(before, InstanceSocketPath(root_ + "/data/tavelin/library"));
  std::filesystem::create_directories(root_ + "/data/tavelin/library");
  EXPECT_EQ(InstanceSocketPath(root_ + "/link/tavelin/library"), before);
  EXPECT_EQ(before.rfind(root_ + "/run/", 0), 0u) << before;
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedRunIsTakenOver) {
  const std::string library = root_ + "/data/tavelin/library";
  const std::string path = InstanceSocketPath(library);
  // A run that died: its socket file is there, nobody listens on it.
  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(dead, 1), 0);
  close(dead);
  ASSERT_TRUE(Exists(path));

  InstanceClaim claim = ClaimLibraryInstance(library, "after the crash");
  ASSERT_EQ(claim.outcome, InstanceClaim::Outcome::kFirst) << claim.error;
  std::string heard;
  std::thread answering = AnswerOneStart(claim.listener, &heard, "taken over");
  const InstanceClaim later = ClaimLibraryInstance(library, "later");
  answering.join();
  EXPECT_EQ(later.outcome, InstanceClaim::Outcome::kHandedOver) << later.error;
  EXPECT_EQ(later.answer, "taken over");
}

TEST_F(SingleInstanceTest, AStartThatSaysNothingCannotHoldTheRunningProgram) {
  const std::string library = root_ + "/data/tavelin/library";
  InstanceClaim first = ClaimLibraryInstance(library, "first");
  ASSERT_EQ(first.outcome, InstanceClaim::Outcome::kFirst) << first.error;
  // Connects and stays silent.
  const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = InstanceSocketPath(library);
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  bool asked = false;
  EXPECT_FALSE(first.listener.AnswerOne(
      [&](const std::string&) {
        asked = true;
        return std::string("x");
      },
      50));
  EXPECT_FALSE(asked);
  close(silent);
  // Nothing waiting: no answer, and no wait (the socket does not block).
  EXPECT_FALSE(first.listener.AnswerOne([](const std::string&) { return std::string("x"); }));

  // A start that tells a line of many lines hands over only its one line.
  std::string heard;
  std::thread answering = AnswerOneStart(first.listener, &heard, "a\nb");
  const InstanceClaim later = ClaimLibraryInstance(library, "one\ntwo");
  answering.join();
  EXPECT_EQ(heard, "one two");
  EXPECT_EQ(later.answer, "a b");
}

TEST(InstanceHandOverLine, CarriesTheSiteAndTheArgumentsAndRefusesOtherLines) {
  const InstanceHandOver sent{"http://example.com:8080", {"tavelin", "--site-url", "a\nb", "\xff"}};
  const std::string line = HandOverLine(sent);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const std::optional<InstanceHandOver> read = ReadHandOverLine(line);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->site, sent.site);
  ASSERT_EQ(read->args.size(), 4u);
  EXPECT_EQ(read->args[2], "a\nb");
  EXPECT_EQ(read->args[3], "\xEF\xBF\xBD");  // not UTF-8: replaced, not refused
  for (const char* other : {"", "hello", "[]", "{\"site\": 3}", "{\"args\": []}"})
    EXPECT_FALSE(ReadHandOverLine(other)) << other;
  EXPECT_EQ(ReadRunningSiteLine(RunningSiteLine("sample-site")), "sample-site");
  EXPECT_EQ(ReadRunningSiteLine("not json"), "");
}

}  // namespace
