// Transfer parameters and transfers over the in-process engine: TYPE, STRU,
// MODE, OPTS MODE Z, REST, ALLO, RETR, STOR, STOU, APPE, ABOR, the commands
// that arrive during a transfer, and what becomes of the streams.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "ftp/reply_texts.h"
#include "ftp/server_context.h"
#include "transfer_fixture.h"

namespace tessor::ftp::testing {
namespace {

// Every byte value, CR and LF included, so that any line-end conversion shows.
std::string AllBytes(size_t size) {
    // Fills each position with (i * 7 + i / 256) % 256; 7 is odd, so the first 256 bytes take
    // every value once, e.g. i = 1 gives 7, i = 37 gives 259 % 256 = 3, and i = 256 gives 1793 %
    // 256 = 1, so each later 256-byte block is shifted by one.
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return s;
}

// Rebuilds the bytes a TPatternStream yields from offset `from`, so a partial read of a huge
// pattern download can be compared without holding the whole stream.
std::string Pattern(int64_t from, size_t count) {
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i) s[i] = TPatternStream::ByteAt(from + static_cast<int64_t>(i));
    return s;
}

class TransferTest : public TransferFixture {
protected:
    // Reads a field of the (only) session.
    template <typename F>
    auto Session(F read) {
        // The value has the reader's return type and is value-initialized, so with no session the
        // result is zero or the first enumerator.
        decltype(read(std::declval<TFTPServerContext&>())) value{};
        // The lambda overwrites `value` on each visit, so with several sessions the last one
        // visited wins.
        Server.ForEachSession([&](TFTPServerContext& s) { value = read(s); });
        return value;
    }

    // PASV, the command, its 150, and the data connection.
    TestDataSocket Begin(TestClient& c, const std::string& command) {
        // The channel must exist before the transfer command, since without one the engine answers
        // 425 and calls no hook.
        const int port = Pasv(c);
        c.SendLine(command);
        // The 150 is read before connecting; EXPECT rather than ASSERT means a wrong code is
        // recorded and the connect is still tried.
        const TestReply preliminary = c.ReadReply();
        EXPECT_EQ(preliminary.Code, 150) << preliminary.Last();
        return TestDataSocket::Connect(port);
    }

    // A whole download over a new passive connection, final reply checked.
    std::string Download(TestClient& c, const std::string& name) {
        TestDataSocket data = Begin(c, "RETR " + name);
        // ReadAll returns only once the server closes the data connection, so the final reply is
        // read after all the data.
        std::string bytes = data.ReadAll();
        EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
        return bytes;
    }

    // A whole upload over a new passive connection; returns the final reply.
    TestReply UploadBytes(TestClient& c, const std::string& command, const std::string& bytes) {
        TestDataSocket data = Begin(c, command);
        data.Send(bytes);
        // In stream mode closing the data connection is the end of the file; the final reply can
        // only come after it.
        data.Close();
        return c.ReadReply();
    }
};

// ---- parameters -------------------------------------------------------------

struct ReplyCase {
    std::string Command;
    std::string Expected;
};

// Prints only the command, so a failing row is named by it in gtest output.
std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.Command; }

class ParameterReplyTest : public TransferFixture, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ParameterReplyTest, AnswersAsExpected) {
    TestClient c = LoggedIn();
    const TestReply r = c.Command(GetParam().Command);
    std::string all;
    // Joins reply lines with "|" so a multi-line reply such as the OPTS MODE Z one compares as one
    // string; the first line gets no separator.
    for (const auto& line : r.Lines) all += (all.empty() ? "" : "|") + line;
    EXPECT_EQ(all, GetParam().Expected);
}

// The rows pin down cases that differ only slightly: TYPE E and TYPE L 8 are answered 200, MODE Z
// is refused while OPTS MODE Z is accepted, ALLO 5000 needs the R form, REST junk still gets 350,
// and OPTS without LEVEL reports level 7 while LEVEL 9 is refused.
INSTANTIATE_TEST_SUITE_P(Table, ParameterReplyTest, ::testing::Values(
    ReplyCase{"TYPE I", "200 Type set to I."},
    ReplyCase{"type a", "200 Type set to A."},
    ReplyCase{"TYPE E", "200 Type set to E."},
    ReplyCase{"TYPE L 8", "200 Ok"},
    ReplyCase{"TYPE", "200 Ok"},
    ReplyCase{"STRU R", "200 Structure set to R."},
    ReplyCase{"STRU f", "200 Structure set to F."},
    ReplyCase{"STRU FF", "200 Ok"},
    ReplyCase{"MODE S", "200 Mode set to S."},
    ReplyCase{"MODE Z", "504 Unimplemented mode."},
    ReplyCase{"MODE B", "504 Unimplemented mode."},
    ReplyCase{"ALLO 5", "200 ALLO Command successful."},
    ReplyCase{"ALLO R 5000", "200 ALLO Command successful."},
    ReplyCase{"ALLO 5000", "504 Command not implemented for that parameter."},
    ReplyCase{"ALLO", "504 Command not implemented for that parameter."},
    ReplyCase{"REST 100", "350 Requested file action pending further information."},
    ReplyCase{"REST junk", "350 Requested file action pending further information."},
    ReplyCase{"OPTS MODE Z LEVEL 5", "200-MODE Z ENGINE set to ZLIB.|200-MODE Z LEVEL set to 5.|200 MODE Z METHOD set to 8."},
    ReplyCase{"OPTS MODE Z ENGINE ZLIB", "200-MODE Z ENGINE set to ZLIB.|200-MODE Z LEVEL set to 7.|200 MODE Z METHOD set to 8."},
    ReplyCase{"OPTS MODE Z ENGINE ZLIB LEVEL 3", "200-MODE Z ENGINE set to ZLIB.|200-MODE Z LEVEL set to 3.|200 MODE Z METHOD set to 8."},
    ReplyCase{"OPTS MODE Z EXTRA on", "200-MODE Z ENGINE set to ZLIB.|200-MODE Z LEVEL set to 7.|200 MODE Z METHOD set to 8."},
    ReplyCase{"OPTS MODE Z LEVEL 9", "501 Invalid Z LEVEL 9 options"},
    ReplyCase{"OPTS MODE Z", "501 Invalid Z options"},
    ReplyCase{"OPTS MODE Z LEVEL", "501 Invalid Z LEVEL options"},
    ReplyCase{"OPTS MODE Z METHOD x", "501 Invalid Z METHOD x options"},
    ReplyCase{"OPTS MODE Z COLOUR red", "501 Invalid Z COLOUR red options"}));

TEST_F(TransferTest, ParametersChangeTheSessionAsTold) {
    TestClient c = LoggedIn();
    // Each Session call reads the field after the previous command's reply has arrived, so the
    // change is already applied.
    const auto type = [](TFTPServerContext& s) { return s.DataType; };
    c.Command("TYPE I");
    EXPECT_EQ(Session(type), TFTPDataType::ftBinary);
    c.Command("TYPE E");   // answered, changes nothing
    EXPECT_EQ(Session(type), TFTPDataType::ftBinary);
    c.Command("TYPE L 8");
    EXPECT_EQ(Session(type), TFTPDataType::ftBinary);
    c.Command("TYPE a");
    EXPECT_EQ(Session(type), TFTPDataType::ftASCII);

    c.Command("STRU P");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.DataStructure; }), TFTPDataStructure::dsPage);
    // The 504 for MODE Z leaves the mode at stream.
    c.Command("MODE Z");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.DataMode; }), TFTPDataMode::dmStream);

    c.Command("ALLO R 5000");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.AlloSize; }), 5000);
    c.Command("ALLO 5000");   // refused: the reservation stays
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.AlloSize; }), 5000);

    c.Command("REST 5000000000");   // past 2 GiB: a resume of a large file
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.RestartPos; }), 5000000000LL);
    // An unparsable restart position clears the one set before to 0, even though the reply is the
    // same 350.
    c.Command("REST junk");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.RestartPos; }), 0);

    c.Command("OPTS MODE Z LEVEL 4");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.ZLibLevel; }), 4);
    // LEVEL 9 is refused with 501, so the level 4 set just before stays.
    c.Command("OPTS MODE Z LEVEL 9");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.ZLibLevel; }), 4);
}

TEST_F(TransferTest, TransferCommandsNeedLogin) {
    TestClient c = NotLoggedIn();
    for (const char* line : {"TYPE I", "STRU F", "MODE S", "REST 1", "ALLO 5", "RETR a", "STOR a", "STOU",
                             "APPE a", "ABOR"})
        EXPECT_EQ(c.Command(line).Last(), "530 Not logged in.") << line;
    // No file hook ran for any refused RETR, STOR, STOU or APPE.
    EXPECT_TRUE(Calls().empty());
}

// ---- downloads --------------------------------------------------------------

class DownloadTest : public TransferTest, public ::testing::WithParamInterface<bool> {
protected:
    // True makes the download streams use the descriptor path named in the fixture, so every
    // download test runs on both stream kinds.
    void SetUp() override { UseFdStreams = GetParam(); }
};

TEST_P(DownloadTest, BytesArriveUnchangedInBothTypes) {
    const std::string content = AllBytes(300000);   // two full blocks and a remainder
    Files["/all.bin"] = content;
    TestClient c = LoggedIn();
    // The content holds CR and LF, so an ASCII download equal to the binary one shows that no line
    // ends are converted.
    c.Command("TYPE A");
    EXPECT_EQ(Download(c, "all.bin"), content);
    c.Command("TYPE I");
    EXPECT_EQ(Download(c, "all.bin"), content);
}

TEST_P(DownloadTest, RestartPositionAppliesToTheNextDownloadOnly) {
    const std::string content = AllBytes(1000);
    Files["/f"] = content;
    TestClient c = LoggedIn();
    c.Command("REST 100");
    // REST 100 of 1000 bytes yields the last 900; the next download without REST gets all 1000, so
    // the position was used once.
    EXPECT_EQ(Download(c, "f"), content.substr(100));
    EXPECT_EQ(Download(c, "f"), content);
    c.Command("REST 2000");   // beyond the end: the connection opens and closes without data
    EXPECT_EQ(Download(c, "f"), "");
    // A restart position equal to the size behaves like one past it: the connection opens and
    // closes with no data.
    c.Command("REST 1000");
    EXPECT_EQ(Download(c, "f"), "");
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDescriptorStreams, DownloadTest, ::testing::Bool());

TEST_F(TransferTest, WithoutSetUpTransfersAnswer425AndCallNoHook) {
    TestClient c = LoggedIn();
    // No PASV came first, so each command fails before any hook; the Calls check confirms that.
    for (const char* line : {"RETR f", "STOR f", "STOU", "APPE f"})
        EXPECT_EQ(c.Command(line).Last(), "425 Can't open data connection.") << line;
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TransferTest, NoStreamAnswers550AndKeepsTheChannel) {
    Files["/there"] = "found";
    TestClient c = LoggedIn();
    // One passive channel serves both attempts: the 550 does not discard it.
    const int port = Pasv(c);
    c.Command("REST 2");
    // The hook was called (see Calls below) but left the stream null, which gives the 550.
    EXPECT_EQ(c.Command("RETR missing").Last(), "550 Requested action aborted: local error in processing.");
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.RestartPos; }), 2);   // not used up
    c.SendLine("RETR there");
    EXPECT_EQ(c.ReadReply().Code, 150);
    // The REST 2 kept from the failed RETR applies here: "found" from offset 2 is "und".
    EXPECT_EQ(TestDataSocket::Connect(port).ReadAll(), "und");
    EXPECT_EQ(c.ReadReply().Code, 226);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RETR /missing", "RETR /there"}));
}

TEST_F(TransferTest, HookErrorAnswers550WithItsMessageAndDiscardsTheChannel) {
    HookErrors["/locked"] = "File is locked";
    HookErrors["/up"] = "No room";
    TestClient c = LoggedIn();
    for (const char* line : {"RETR locked", "STOR up"}) {
        // A new channel for each command, since the failed one discards it.
        const int port = Pasv(c);
        // The message of the TFTPError thrown by the hook becomes the reply text after 550.
        EXPECT_EQ(c.Command(line).Last(), std::string("550 ") + (line[0] == 'R' ? "File is locked" : "No room"));
        // Repeating the command without a new PASV gets 425, showing the channel is gone.
        EXPECT_EQ(c.Command(line).Last(), "425 Can't open data connection.");
        // The announced port no longer accepts connections.
        EXPECT_FALSE(TestDataSocket::CanConnect(port));
    }
}

TEST_F(TransferTest, MissingHooksAnswerNotImplemented) {
    // Only the login hook is set and InstallHooks is never called, so no file hook exists.
    Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    Start();
    TestClient c = Connect();
    LogIn(c, "bob", "secret");
    for (const char* word : {"RETR", "STOR", "STOU", "APPE"}) {
        // Each command gets a channel first so that the 550 comes from the missing hook rather
        // than a 425.
        Pasv(c);
        EXPECT_EQ(c.Command(std::string(word) + " x").Last(), "550 \"" + std::string(word) + "\" Command not implemented.");
    }
}

// ---- uploads ----------------------------------------------------------------

TEST_F(TransferTest, CompleteUploadIsMarkedCompleteBeforeTheFinalReply) {
    const std::string content = AllBytes(700000);   // several receive blocks
    TestClient c = LoggedIn();
    // 700000 bytes cross several receive blocks before the close ends the upload.
    EXPECT_EQ(UploadBytes(c, "STOR up.bin", content).Last(), "226 Closing data connection.");
    // Upload waits until the engine has released the stream, so the snapshots below are final.
    auto upload = Upload("/up.bin");
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->ReleasedSnapshot());
    EXPECT_TRUE(upload->CompleteSnapshot());
    EXPECT_EQ(upload->DataSnapshot(), content);
}

TEST_F(TransferTest, EmptyUploadIsComplete) {
    TestClient c = LoggedIn();
    // Closing the data connection without sending anything still yields 226 and a complete, empty
    // upload.
    EXPECT_EQ(UploadBytes(c, "STOR empty", "").Code, 226);
    EXPECT_TRUE(Upload("/empty")->CompleteSnapshot());
    EXPECT_EQ(Upload("/empty")->DataSnapshot(), "");
}

TEST_F(TransferTest, AlloReservationIsCutToTheDataReceived) {
    TestClient c = LoggedIn();
    // A reservation of 5000 bytes followed by 300 bytes of data must leave exactly those 300
    // bytes, not 5000.
    c.Command("ALLO R 5000");
    const std::string content = AllBytes(300);
    EXPECT_EQ(UploadBytes(c, "STOR r.bin", content).Code, 226);
    EXPECT_EQ(Upload("/r.bin")->DataSnapshot(), content);
}

TEST_F(TransferTest, RestartedUploadIsPositionedBeforeThePreliminaryReply) {
    UploadSeed = "abcdef";   // what an upload stream holds of its target
    TestClient c = LoggedIn();
    // REST 3 positions the upload stream before writing.
    c.Command("REST 3");
    EXPECT_EQ(UploadBytes(c, "STOR resume.bin", "XYZ").Code, 226);
    auto upload = Upload("/resume.bin");
    EXPECT_EQ(upload->FirstSeekSnapshot(), 3);
    // Seeking to 3 in "abcdef" keeps "abc" and the three new bytes overwrite "def", giving
    // "abcXYZ".
    EXPECT_EQ(upload->DataSnapshot(), "abcXYZ");
    // The restart position is used up by the upload.
    EXPECT_EQ(Session([](TFTPServerContext& s) { return s.RestartPos; }), 0);
}

TEST_F(TransferTest, UploadThatCannotResumeIsRefusedBefore150) {
    UploadSeed = "abc";
    // Upload streams now refuse a Seek past their size with this text.
    UploadSeekError = texts::kRestartBeyondTarget;
    TestClient c = LoggedIn();
    const int port = Pasv(c);
    // 10 is past the three seeded bytes "abc", so the seek fails.
    c.Command("REST 10");
    // The refusal comes as the only reply, with the stream's seek error text, before any 150.
    EXPECT_EQ(c.Command("STOR short.bin").Last(), "550 Restart position is beyond the end of the existing file.");
    auto refused = Upload("/short.bin");
    EXPECT_TRUE(refused->ReleasedSnapshot());
    EXPECT_FALSE(refused->CompleteSnapshot());
    // The refused stream is released untouched and not marked complete.
    EXPECT_EQ(refused->DataSnapshot(), "abc");
    // The restart position is used up and the channel is still there.
    c.SendLine("STOR short.bin");
    EXPECT_EQ(c.ReadReply().Code, 150);
    TestDataSocket data = TestDataSocket::Connect(port);
    data.Send("new");
    data.Close();
    EXPECT_EQ(c.ReadReply().Code, 226);
    // The fresh stream also started as "abc"; three bytes written from 0 overwrite it to "new".
    EXPECT_EQ(Upload("/short.bin")->DataSnapshot(), "new");
}

TEST_F(TransferTest, AppendWritesAtTheEndAndLeavesTheRestartPosition) {
    UploadSeed = "abc";
    Files["/f"] = AllBytes(1000);
    TestClient c = LoggedIn();
    // This REST is not used by APPE and stays for the download at the end.
    c.Command("REST 100");
    c.Command("ALLO R 5000");   // no effect on an append
    EXPECT_EQ(UploadBytes(c, "APPE log.txt", "def").Code, 226);
    // The append writes after the seeded "abc" rather than at offset 100.
    EXPECT_EQ(Upload("/log.txt")->DataSnapshot(), "abcdef");
    // The hook is called with append set, recorded as APPE.
    EXPECT_EQ(Calls().back(), "APPE /log.txt");
    // The download after the append still starts at 100, so APPE left the restart position in
    // place.
    EXPECT_EQ(Download(c, "f"), Files["/f"].substr(100));
}

TEST_F(TransferTest, StouStoresUnderATemporaryNameInTheCurrentDirectory) {
    // The directory hook accepts any path, so CWD /pub succeeds.
    Server.Events.OnChangeDirectory = [](TFTPServerContext&, std::string&) {};
    TestClient c = LoggedIn();
    c.Command("CWD /pub");
    const int port = Pasv(c);
    c.SendLine("STOU");
    const std::string line = c.ReadReply().Last();
    std::smatch m;
    // The 150 carries the generated name: "Temp" and eight uppercase hex digits.
    ASSERT_TRUE(std::regex_match(line, m, std::regex("150 FILE: (Temp[0-9A-F]{8})"))) << line;
    TestDataSocket data = TestDataSocket::Connect(port);
    data.Send("unique");
    data.Close();
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
    // The name is placed in the current directory and handed to the store hook like a STOR.
    EXPECT_EQ(Calls().back(), "STOR /pub/" + m[1].str());
    EXPECT_EQ(Upload("/pub/" + m[1].str())->DataSnapshot(), "unique");
}

TEST_F(TransferTest, StouMovesOnWhileTheNameIsTaken) {
    std::vector<std::string> asked;
    Server.Events.OnFileExistCheck = [&](TFTPServerContext&, const std::string& path, bool& exists) {
        asked.push_back(path);
        // Only the first name asked about is reported as existing.
        exists = asked.size() == 1;   // the first name is taken
    };
    TestClient c = LoggedIn();
    Pasv(c);
    c.SendLine("STOU");
    const std::string line = c.ReadReply().Last();
    // Exactly two names were checked: the taken one and the one used.
    ASSERT_EQ(asked.size(), 2u);
    const unsigned first = std::stoul(asked[0].substr(5), nullptr, 16);   // "/Temp" + 8 digits
    const unsigned second = std::stoul(asked[1].substr(5), nullptr, 16);
    // The second candidate is the first plus one, read as hex.
    EXPECT_EQ(second, first + 1);
    // The reply names the file without the leading slash of the checked path.
    EXPECT_EQ(line, "150 FILE: " + asked[1].substr(1));
}

// ---- during a transfer ------------------------------------------------------

TEST_F(TransferTest, AborDuringADownloadAnswers226Then426) {
    PatternSize = int64_t{1} << 34;   // far more than can move before ABOR is seen
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "RETR pattern");
    // The first MiB is read in full and matches the pattern from offset 0, so the transfer is
    // running.
    EXPECT_EQ(data.Read(1 << 20), Pattern(0, 1 << 20));
    // Draining in the background keeps the server's writes from blocking, so it can read and act
    // on ABOR.
    auto drained = std::async(std::launch::async, [&] { return data.Drain(); });
    c.SendLine("ABOR");
    // The replies come in this order: 226 first, then 426.
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
    EXPECT_EQ(c.ReadReply().Last(), "426 Data connection closed abnormally.");
    // Fewer bytes than the pattern size arrived, so the download was cut short.
    EXPECT_LT(drained.get(), PatternSize);
    // The pattern stream was released after the abort.
    EXPECT_TRUE(PatternReleased->load());
    EXPECT_EQ(c.Command("NOOP").Code, 200);   // the session goes on
}

TEST_F(TransferTest, CommandsDuringADownloadWaitForTheFinalReply) {
    PatternSize = 64 << 20;
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "RETR pattern");
    // NOOP and PASV are sent while the download runs and are not acted on until it ends.
    c.SendLine("NOOP");
    c.SendLine("PASV");   // a set-up queued behind the transfer keeps its new channel
    // All 64 MiB arrive, so neither queued command interrupted the transfer.
    EXPECT_EQ(data.Drain(), PatternSize);
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
    EXPECT_EQ(c.ReadReply().Last(), "200 NOOP Command successful.");
    // The queued PASV is answered after the 226 and the NOOP, in arrival order.
    const TestReply pasv = c.ReadReply();
    ASSERT_EQ(pasv.Code, 227);
    Files["/f"] = "after";
    c.SendLine("RETR f");
    EXPECT_EQ(c.ReadReply().Code, 150);
    // The port announced by the queued PASV still works for the next download.
    EXPECT_EQ(TestDataSocket::Connect(PasvPort(pasv.Last())).ReadAll(), "after");
    EXPECT_EQ(c.ReadReply().Code, 226);
}

TEST_F(TransferTest, QueuedTransfersRunInArrivalOrderAfterTheFinalReply) {
    PatternSize = 64 << 20;
    Files["/second"] = "second file";
    TestClient c = LoggedIn();
    TestDataSocket first = Begin(c, "RETR pattern");
    // PASV, RETR and NOOP are queued behind the running download.
    c.SendLine("PASV");
    c.SendLine("RETR second");
    c.SendLine("NOOP");
    EXPECT_EQ(first.Drain(), PatternSize);
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
    const TestReply pasv = c.ReadReply();
    ASSERT_EQ(pasv.Code, 227);
    // The queued RETR starts only after its PASV reply, on that new channel.
    EXPECT_EQ(c.ReadReply().Code, 150);
    EXPECT_EQ(TestDataSocket::Connect(PasvPort(pasv.Last())).ReadAll(), "second file");
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
    // The NOOP sent last is answered only after the second transfer's 226.
    EXPECT_EQ(c.ReadReply().Last(), "200 NOOP Command successful.");
}

TEST_F(TransferTest, StatDuringADownloadIsAnsweredAtOnce) {
    PatternSize = int64_t{1} << 34;
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "RETR pattern");
    data.Read(1 << 20);
    // The background drain keeps the download running while STAT is asked.
    auto drained = std::async(std::launch::async, [&] { return data.Drain(); });
    c.SendLine("STAT");
    const TestReply stat = c.ReadReply();
    // A reply that is neither 226 nor 426 means STAT was answered during the transfer, not after
    // it.
    EXPECT_NE(stat.Code, 226);
    EXPECT_NE(stat.Code, 426);
    c.SendLine("ABOR");   // end the long download
    EXPECT_EQ(c.ReadReply().Code, 226);
    EXPECT_EQ(c.ReadReply().Code, 426);
    drained.get();
}

TEST_F(TransferTest, AborDuringAnUploadLeavesItIncomplete) {
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "STOR aborted.bin");
    // The data connection stays open, so the upload is still running when ABOR arrives.
    data.Send(AllBytes(100000));
    c.SendLine("ABOR");
    EXPECT_EQ(c.ReadReply().Last(), "226 Closing data connection.");
    EXPECT_EQ(c.ReadReply().Last(), "426 Data connection closed abnormally.");
    auto upload = Upload("/aborted.bin");
    EXPECT_TRUE(upload->ReleasedSnapshot());
    // The aborted upload is released but not marked complete.
    EXPECT_FALSE(upload->CompleteSnapshot());
}

TEST_F(TransferTest, ResetDataConnectionLeavesTheUploadIncomplete) {
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "STOR reset.bin");
    data.Send(AllBytes(100000));
    // STAT is answered from inside the transfer loop: once its reply is here,
    // the engine has taken the data connection, and the reset hits a running upload.
    EXPECT_EQ(c.Command("STAT").Code, 211);
    // An abrupt reset instead of a close, so the engine meets an error rather than end of file.
    data.Reset();
    // No ABOR was sent, so the only reply is the 426.
    EXPECT_EQ(c.ReadReply().Last(), "426 Data connection closed abnormally.");
    auto upload = Upload("/reset.bin");
    EXPECT_TRUE(upload->ReleasedSnapshot());
    EXPECT_FALSE(upload->CompleteSnapshot());
    // The session still answers commands after the failed upload.
    EXPECT_EQ(c.Command("NOOP").Code, 200);
}

TEST_F(TransferTest, DroppedControlConnectionEndsAnUploadAndTheSession) {
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "STOR dropped.bin");
    data.Send(AllBytes(1000));
    c.Close();   // the data connection stays open and idle
    // The session ends although the data connection was never closed.
    EXPECT_TRUE(WaitNoSessions());
    auto upload = Upload("/dropped.bin");
    EXPECT_TRUE(upload->ReleasedSnapshot());
    // The upload stream is released but not complete.
    EXPECT_FALSE(upload->CompleteSnapshot());
}

TEST_F(TransferTest, DroppedControlConnectionEndsADownloadAndTheSession) {
    PatternSize = int64_t{1} << 34;
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "RETR pattern");
    // Draining in the background so that the server's writes are not what holds the session.
    auto drained = std::async(std::launch::async, [&] { return data.Drain(); });
    c.Close();
    EXPECT_TRUE(WaitNoSessions());
    // Fewer bytes than the pattern size arrived, so the download ended with the session.
    EXPECT_LT(drained.get(), PatternSize);
    EXPECT_TRUE(PatternReleased->load());
}

TEST_F(TransferTest, DeactivateEndsADownloadTheClientDoesNotRead) {
    PatternSize = int64_t{1} << 34;
    TestClient c = LoggedIn();
    TestDataSocket data = Begin(c, "RETR pattern");
    data.Read(1);   // the transfer runs; from now on nothing is read
    // Deactivate runs on another thread, so a hang shows up as the timeout below rather than a
    // stuck test.
    auto stopped = std::async(std::launch::async, [&] { Server.Deactivate(); });
    // Deactivate must finish within 20 seconds although the client reads nothing.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(PatternReleased->load());
}

}  // namespace
}  // namespace tessor::ftp::testing
