// The RTU master against an independent Modbus server (libmodbus) on a
// linked pseudo-terminal pair made by socat. Only the standard functions:
// libmodbus cannot frame the drive's own 0x67 and 0xF0.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <modbus.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PtyPeer.h"
#include "StretchedComm.h"
#include "link/Comm_kivo.h"
#include "shell/Globals.h"

// POSIX leaves this declaration to the program; it is passed to posix_spawnp so that socat
// inherits the environment of the test.
extern char** environ;

using namespace kivo;
using namespace kivo::test;

namespace {

// MapCom takes this COM number as it is, while InitCom and PortIndex take an index one lower, so
// COM3 goes to them as 2.
constexpr int kCom = 3;
constexpr int kProtocol8N1 = 9;
constexpr int kBaud115200 = 5;

// Two pseudo-terminals joined by socat, with stable names A and B.
class SocatPair {
public:
    // Starts socat and then polls for both links, for at most 500 * 10 ms, about 5 s. It returns
    // normally on failure too, so a caller has to ask Ok() before using the paths.
    explicit SocatPair(const std::string& dir) : a(dir + "/A"), b(dir + "/B") {
        const std::string la = "pty,raw,echo=0,link=" + a;
        const std::string lb = "pty,raw,echo=0,link=" + b;
        char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(la.c_str()), const_cast<char*>(lb.c_str()),
                        nullptr};
        if (posix_spawnp(&pid, "socat", nullptr, nullptr, argv, environ) != 0) pid = -1;
        for (int i = 0; i < 500 && pid > 0; ++i) {
            if (std::filesystem::exists(a) && std::filesystem::exists(b)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Waiting after the signal reaps the child and ensures that socat is gone when the destructor
    // returns.
    ~SocatPair() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Ok() const { return pid > 0 && std::filesystem::exists(a) && std::filesystem::exists(b); }

    std::string a, b;
    // -1 means that no child runs. The pid > 0 tests matter because kill(-1, ...) would signal
    // every process the user may reach.
    pid_t pid = -1;
};

class LibModbus : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        pair = std::make_unique<SocatPair>(dir.str());
        ASSERT_TRUE(pair->Ok()) << "socat did not make the pty pair";
        ctx = modbus_new_rtu(pair->a.c_str(), 115200, 'N', 8, 1);
        ASSERT_NE(ctx, nullptr);
        modbus_set_slave(ctx, 1);
        ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
        map = modbus_mapping_new(0, 0, 0x400, 0);
        ASSERT_NE(map, nullptr);
        // With 50 ms without a request modbus_receive gives up, so the server loop gets to look at
        // stop regularly. Without this limit the join in TearDown could wait forever.
        modbus_set_indication_timeout(ctx, 0, 50000);
        server = std::thread([this] {
            std::uint8_t q[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!stop) {
                const int rc = modbus_receive(ctx, q);
                // A timeout or a bad frame gives -1 and a request for another station gives 0;
                // neither gets an answer.
                if (rc > 0) modbus_reply(ctx, q, rc, map);
            }
        });
        MapCom(kCom, pair->b);
        ASSERT_TRUE(comm.InitCom(kCom - 1, kBaud115200, kProtocol8N1)) << gLastError.get();
        comm.PortIndex = kCom - 1;
        comm.BaudIndex = kBaud115200;
        comm.ProtocolIndex = kProtocol8N1;
        comm.Station = 1;
    }
    // Runs even when an ASSERT ended SetUp early, hence the checks for a thread, a context and a
    // map. The thread uses ctx and map, so it must be joined before either is freed.
    void TearDown() override {
        stop = true;
        if (server.joinable()) server.join();
        comm.CloseCom();
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
        if (map) modbus_mapping_free(map);
        pair.reset();
        LinkTest::TearDown();
    }

    std::unique_ptr<SocatPair> pair;
    modbus_t* ctx = nullptr;
    modbus_mapping_t* map = nullptr;
    std::thread server;
    // Atomic because the test thread sets it while the server thread reads it.
    std::atomic<bool> stop{false};
    CStretchedComm comm;  // the server is a thread behind socat: it may be starved
};

TEST_F(LibModbus, RegistersWrittenAndReadBack) {
    ASSERT_TRUE(comm.Write_1(0x0300, 0xBEEF)) << gLastError.get();
    EXPECT_EQ(map->tab_registers[0x0300], 0xBEEF);

    std::uint16_t ten[10];
    // Gives 0x1111, 0x2222 up to 0xAAAA: each register differs, so a swapped order shows, and the
    // last three have the top bit set.
    for (int i = 0; i < 10; ++i) ten[i] = static_cast<std::uint16_t>(0x1111 * (i + 1));
    ASSERT_TRUE(comm.Write_N(0x0100, 10, ten)) << gLastError.get();
    std::uint16_t back[10] = {};
    ASSERT_TRUE(comm.Read_N(0x0100, 10, back)) << gLastError.get();
    EXPECT_TRUE(std::equal(ten, ten + 10, back));

    // The low word lies at the lower address: 0x0001 * 0x10000 + 0x1234 = 0x11234.
    map->tab_registers[0x0010] = 0x1234;
    map->tab_registers[0x0011] = 0x0001;
    std::int32_t v = 0;
    ASSERT_TRUE(comm.Read_N_INT(0x0010, 1, &v)) << gLastError.get();
    EXPECT_EQ(v, 0x11234);
    // -2 is 0xFFFFFFFE, so its low word 0xFFFE goes to 0x0020 and the sign fills 0x0021; the
    // second value starts two registers on, at 0x0022.
    const std::int32_t pair32[2] = {-2, 0x12345678};
    ASSERT_TRUE(comm.Write_N_INT(0x0020, 2, pair32)) << gLastError.get();
    EXPECT_EQ(map->tab_registers[0x0020], 0xFFFE);
    EXPECT_EQ(map->tab_registers[0x0021], 0xFFFF);
    EXPECT_EQ(map->tab_registers[0x0022], 0x5678);
    EXPECT_EQ(map->tab_registers[0x0023], 0x1234);
}

TEST_F(LibModbus, ExceptionsOfTheServerAreReportedWithTheirCodes) {
    std::uint16_t w = 0;
    EXPECT_FALSE(comm.Read_N(0x1000, 1, &w));  // outside the server's registers
    // The message shows the same number in groups, 1.212.009, and its last part again as Error
    // Code=9.
    EXPECT_EQ(comm.ErrCode, 1212009);
    EXPECT_EQ(comm.GetExceptionCode(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    EXPECT_EQ(gLastError.get(),
              "CERR#1.212.009:Error Code=9 :\n[0x02]: Parameter Error: Read/Write unexisted parameter");

    EXPECT_FALSE(comm.Write_1(0x1000, 1));
    EXPECT_EQ(comm.ErrCode, 1312009);
    EXPECT_EQ(comm.GetExceptionCode(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    // The refused request is kept as hex bytes: station 01, function 06, address 10 00, value 00
    // 01.
    EXPECT_NE(gLastCommError.get().find("\n CMD : 01 06 10 00 00 01 "), std::string::npos) << gLastCommError.get();

    // The link is in step again at once.
    EXPECT_TRUE(comm.Read_N(0x0000, 1, &w)) << gLastError.get();
}

}  // namespace
