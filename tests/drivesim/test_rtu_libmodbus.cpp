// The simulated drive against libmodbus, an independent Modbus RTU master.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>

#include "DriveSim.h"
#include "TestPort.h"

using kivo::sim::CDriveSim;
using kivo::sim::Fault;
using kivo::sim::SimConfig;
using kivo::sim::SimWrite;
using kivo::test::Bytes;
using kivo::test::CrcOk;

namespace {

// Each test talks to a fresh simulated drive through a real libmodbus connection on its pty, and
// compares what the master gets with what the drive recorded. The fixture starts the drive, then
// connects ctx_, and closes it again after the test. Known functions go through libmodbus calls,
// which report refusals through errno; vendor functions go through Raw, which returns the answer's
// bytes. Meanwhile the tests change sim_ directly, switching its configuration, faults or servo
// state under the open connection.
class LibmodbusRtu : public ::testing::Test {
protected:
    void SetUp() override {
        // The drive must run first, because Connect opens the path of its pty.
        ASSERT_TRUE(sim_.Start());
        ctx_ = Connect(115200, 1);
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when ctx_ can still be null.
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }

    // The caller owns the returned context and must close and free it. A failed connect frees it
    // here and returns null.
    modbus_t* Connect(int baud, int station) {
        modbus_t* ctx = modbus_new_rtu(sim_.PtyPath().c_str(), baud, 'N', 8, 1);
        if (!ctx) return nullptr;
        modbus_set_slave(ctx, station);
        // 150 ms: a test that expects silence waits this long before it sees ETIMEDOUT.
        modbus_set_response_timeout(ctx, 0, 150000);
        if (modbus_connect(ctx) != 0) {
            modbus_free(ctx);
            return nullptr;
        }
        return ctx;
    }

    // A vendor function through libmodbus (it adds the CRC); the answer is read
    // raw, since libmodbus cannot size answers of functions it does not know.
    Bytes Raw(const Bytes& pdu, std::size_t want) {
        // Drops unread bytes of an earlier exchange, which would otherwise be taken for the start
        // of this answer.
        modbus_flush(ctx_);
        if (modbus_send_raw_request(ctx_, const_cast<std::uint8_t*>(pdu.data()), static_cast<int>(pdu.size())) < 0)
            return {};
        kivo::test::Bytes out;
        const int fd = modbus_get_socket(ctx_);
        // An answer may arrive in pieces, so reading goes on until want bytes are there or 200 ms
        // pass without input. The result can be shorter or longer than want, so callers check its
        // size.
        for (int i = 0; i < 50 && out.size() < want; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) break;
            std::uint8_t buf[64];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

    CDriveSim sim_{SimConfig{.series = 4, .firmware = 1003}};
    modbus_t* ctx_ = nullptr;
};

TEST_F(LibmodbusRtu, ReadsFirmwareStationAndThirtyTwoBitParameters) {
    std::uint16_t w[2] = {};
    ASSERT_EQ(modbus_read_registers(ctx_, 0x0000, 1, w), 1) << modbus_strerror(errno);
    EXPECT_EQ(w[0], 1003);
    ASSERT_EQ(modbus_read_registers(ctx_, 0x0300, 2, w), 2);  // P3-00, two words
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 0);
    ASSERT_EQ(modbus_read_registers(ctx_, 0x0526, 2, w), 2);  // P5-19 = 1000000, low word first
    // 1000000 is 0x000F4240, so w[0] holds 0x4240 and w[1] holds 0x000F. The address has the group
    // in its high byte and twice the parameter number in its low byte: 19 x 2 = 0x26.
    EXPECT_EQ(w[0] | w[1] << 16, 1000000);
}

TEST_F(LibmodbusRtu, WritesOneAndSeveralRegisters) {
    ASSERT_EQ(modbus_write_register(ctx_, 0x0200, 120), 1) << modbus_strerror(errno);  // P2-00
    EXPECT_EQ(sim_.Reg(0x0200), 120);

    const std::uint16_t gear[2] = {0x86A0, 0x0001};  // P1-44 := 100000
    ASSERT_EQ(modbus_write_registers(ctx_, 0x0158, 2, gear), 2) << modbus_strerror(errno);
    std::uint16_t back[2] = {};
    ASSERT_EQ(modbus_read_registers(ctx_, 0x0158, 2, back), 2);
    EXPECT_EQ(back[0], 0x86A0);
    EXPECT_EQ(back[1], 0x0001);
    // Two writes and one read came over the line; looking at a register with Reg does not count as
    // a request.
    EXPECT_EQ(sim_.Requests(), 3u);
    EXPECT_EQ(sim_.Answers(), 3u);
}

TEST_F(LibmodbusRtu, ExceptionAnswersReachTheMaster) {
    std::uint16_t w[1];
    EXPECT_EQ(modbus_read_registers(ctx_, 0x0E00, 1, w), -1);  // no group 14
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_write_register(ctx_, 0x0200, 5000), -1);  // P2-00 goes to 2047
    EXPECT_EQ(errno, EMBXILVAL);
    EXPECT_EQ(sim_.Reg(0x0200), 35);
    EXPECT_EQ(modbus_write_register(ctx_, 0x0000, 1), -1);  // firmware version is read-only
    // libmodbus reports an exception as MODBUS_ENOBASE plus its code, here 6.
    EXPECT_EQ(errno, MODBUS_ENOBASE + 6);
}

TEST_F(LibmodbusRtu, IdentificationAndDefinitionBlock) {
    // 11 bytes: station, function, byte count, three words and the CRC.
    const Bytes id = Raw({1, 0x67, 0x00, 0x12, 0x00, 0x03}, 11);
    ASSERT_EQ(id.size(), 11u) << kivo::test::Hex(id);
    EXPECT_TRUE(CrcOk(id));
    EXPECT_EQ(Bytes(id.begin(), id.begin() + 9), (Bytes{1, 0x67, 6, 0, 3, 0, 4, 0, 0}));

    // P5-19 of an R7: 32-bit layout, asked for by parameter number 0x0513.
    const Bytes def = Raw({1, 0xF0, 0x05, 0x13, 0x00, 0x10}, 37);
    ASSERT_EQ(def.size(), 37u) << kivo::test::Hex(def);
    EXPECT_TRUE(CrcOk(def));
    EXPECT_EQ(def[2], 32);
    // Word i starts after the three header bytes, high byte first: word 4 is bytes 11 and 12.
    auto word = [&](int i) { return def[3 + 2 * i] << 8 | def[4 + 2 * i]; };
    // The block puts the high word first, the reverse of the register reads above.
    EXPECT_EQ(word(4) << 16 | word(5), 1000000);    // default
    EXPECT_NE(word(6) & 0x2000, 0);                 // ATTR_708: a 32-bit value
    EXPECT_EQ(word(14) << 16 | word(15), 1000000);  // current value
}

TEST_F(LibmodbusRtu, OtherStationGetsNoAnswer) {
    modbus_set_slave(ctx_, 2);
    std::uint16_t w[1];
    EXPECT_EQ(modbus_read_registers(ctx_, 0x0000, 1, w), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(sim_.Requests(), 0u);
}

TEST_F(LibmodbusRtu, AnotherBaudRateIsNoise) {
    // Both connections open the same pty, and line settings belong to the terminal, so this sets
    // 9600 for ctx_ too.
    modbus_t* slow = Connect(9600, 1);
    ASSERT_NE(slow, nullptr);
    std::uint16_t w[1];
    EXPECT_EQ(modbus_read_registers(slow, 0x0000, 1, w), -1);
    EXPECT_EQ(errno, ETIMEDOUT);

    SimConfig c = sim_.Config();
    c.baud = 9600;
    sim_.SetConfig(c);
    EXPECT_EQ(modbus_read_registers(slow, 0x0000, 1, w), 1) << modbus_strerror(errno);
    // The fixture releases only ctx_, so the test has to release this second context.
    modbus_close(slow);
    modbus_free(slow);
}

TEST_F(LibmodbusRtu, WriteLogHoldsEveryChangedRegisterInOrderAndNoRefusedWrite) {
    ASSERT_EQ(modbus_write_register(ctx_, 0x0200, 120), 1) << modbus_strerror(errno);  // P2-00
    const std::uint16_t gear[2] = {0x86A0, 0x0001};                                    // P1-44 := 100000
    ASSERT_EQ(modbus_write_registers(ctx_, 0x0158, 2, gear), 2) << modbus_strerror(errno);
    EXPECT_EQ(modbus_write_register(ctx_, 0x0200, 5000), -1);  // out of range: refused
    sim_.SetReg(0x0208, 7);                                    // raw access: not a write
    const auto log = sim_.WriteLog();
    // One entry for the single write and one for each of the gear's two registers.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].addr, 0x0200);
    EXPECT_EQ(log[0].value, 120);
    EXPECT_EQ(log[1].addr, 0x0158);
    EXPECT_EQ(log[1].value, 0x86A0);
    EXPECT_EQ(log[2].addr, 0x0159);
    EXPECT_EQ(log[2].value, 0x0001);
    EXPECT_LT(log[0].order, log[1].order);
    EXPECT_LT(log[1].order, log[2].order);

    // A refused register: the write is answered with the chosen exception and changes nothing.
    sim_.ClearWriteLog();
    sim_.SetRegFault(0x0159, 3);
    const std::uint16_t other[2] = {0x1000, 0x0000};
    EXPECT_EQ(modbus_write_registers(ctx_, 0x0158, 2, other), -1);
    EXPECT_EQ(errno, EMBXILVAL);
    // The fault sits on the second register, yet the first keeps its old value: a refused write is
    // not applied in part.
    EXPECT_EQ(sim_.Reg(0x0158), 0x86A0);
    EXPECT_TRUE(sim_.WriteLog().empty());
    ASSERT_EQ(modbus_write_register(ctx_, 0x0200, 121), 1);  // other registers still take writes
    // Code 0 lifts the refusal.
    sim_.SetRegFault(0x0159, 0);
    ASSERT_EQ(modbus_write_registers(ctx_, 0x0158, 2, other), 2) << modbus_strerror(errno);
    EXPECT_EQ(sim_.WriteLog().size(), 3u);
}

TEST_F(LibmodbusRtu, ServoOnRefusesTheResetCommand) {
    std::uint16_t status = 0;
    sim_.SetServoOn(true);
    ASSERT_EQ(modbus_read_registers(ctx_, 0x005C, 1, &status), 1);
    EXPECT_NE(status & 0x0002, 0);
    EXPECT_EQ(modbus_write_register(ctx_, 0x0210, 10), -1);  // exception 0x29 (libmodbus knows no name for it)
    EXPECT_EQ(sim_.Reg(0x0210), 0);
    sim_.SetServoOn(false);
    ASSERT_EQ(modbus_read_registers(ctx_, 0x005C, 1, &status), 1);
    EXPECT_EQ(status & 0x0002, 0);
    EXPECT_EQ(modbus_write_register(ctx_, 0x0210, 10), 1) << modbus_strerror(errno);
}

TEST_F(LibmodbusRtu, R7Firmware1010HasItsOwnTable) {
    // Returns the 16 words of a definition block, or an empty vector when the answer is not a full
    // 37 bytes, as for a parameter the table lacks.
    auto describe = [&](std::uint8_t g, std::uint8_t i) {
        const Bytes d = Raw({1, 0xF0, g, i, 0x00, 0x10}, 37);
        std::vector<int> w;
        for (int k = 0; d.size() == 37 && k < 16; ++k) w.push_back(d[3 + 2 * k] << 8 | d[4 + 2 * k]);
        return w;
    };
    // The maximum is in words 0 and 1, high word first; -1 stands for no block.
    auto max = [](const std::vector<int>& w) { return w.size() == 16 ? w[0] << 16 | w[1] : -1; };
    auto hex = [](const std::vector<int>& w) { return w.size() == 16 && (w[6] & 0xC000) != 0; };
    // 1003: P1 ends at P1-45, P1-34 goes to 65500, P3-04 is decimal.
    EXPECT_TRUE(describe(1, 46).empty());
    EXPECT_EQ(max(describe(1, 34)), 65500);
    EXPECT_FALSE(hex(describe(3, 4)));

    SimConfig c = sim_.Config();
    c.firmware = 1010;
    sim_.SetConfig(c);
    const auto p146 = describe(1, 46);
    ASSERT_EQ(p146.size(), 16u);
    EXPECT_EQ(p146[4] << 16 | p146[5], 20);
    EXPECT_EQ(max(describe(1, 34)), 20000);
    EXPECT_TRUE(hex(describe(3, 4)));
    std::uint16_t w[2] = {};
    ASSERT_EQ(modbus_read_registers(ctx_, 0x0000, 1, w), 1);
    EXPECT_EQ(w[0], 1010);
    // 30000 lies under the 65500 limit of firmware 1003 but over the 20000 of 1010, so a refusal
    // proves that writes follow the new table too.
    const std::uint16_t tooFast[2] = {30000, 0};
    EXPECT_EQ(modbus_write_registers(ctx_, 0x0144, 2, tooFast), -1);  // above the new maximum
    EXPECT_EQ(errno, EMBXILVAL);
}

struct MasterSees {
    Fault fault;
    int errnoSeen;
};

TEST_F(LibmodbusRtu, FaultsAsTheMasterSeesThem) {
    const MasterSees cases[] = {
        {Fault::NoReply, ETIMEDOUT},
        {Fault::BadChecksum, EMBBADCRC},
        {Fault::Exception, MODBUS_ENOBASE + 4},
        {Fault::WrongStation, EMBBADSLAVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // The fault hits one request. The 4 is the exception code, seen only in the Exception case
        // as MODBUS_ENOBASE + 4.
        sim_.SetFault(c.fault, 1, 4);
        std::uint16_t w[1];
        EXPECT_EQ(modbus_read_registers(ctx_, 0x0000, 1, w), -1);
        EXPECT_EQ(errno, c.errnoSeen) << modbus_strerror(errno);
        // Bytes left from a faulty answer would spoil the good read that follows.
        modbus_flush(ctx_);
        EXPECT_EQ(modbus_read_registers(ctx_, 0x0000, 1, w), 1) << "one request only";
    }
}

}  // namespace
