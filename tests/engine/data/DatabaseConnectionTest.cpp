// Opening data on a database server ends within the program's timeouts:
// a server that takes the connection and then never answers does not hold
// the open (and with it the program) for as long as it keeps the connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cpl_conv.h>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/gdal/NetworkAccess.h"
#include "platform/com/ComError.h"
#include "tests/support/GdalOptionForTest.h"
#include "tests/support/TestHttpServer.h"

using kv::test::GdalOptionForTest;
using kv::test::TestHttpServer;

TEST(DatabaseConnections, ASilentMySqlServerFailsTheOpenInTime)
{
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    const kv::engine::NetworkPlacesScope allowed({"127.0.0.1"});
    // The program puts a limit in place when the user set none; the open below
    // runs with a shorter one, as a user could set it, so that the test does
    // not sit out the program's 15 s.
    kv::engine::ensureGdal();
    ASSERT_GT(std::atoi(CPLGetConfigOption("MYSQL_TIMEOUT", "0")), 0) << "no limit on the wait for the server's greeting";
    const GdalOptionForTest shortLimit("MYSQL_TIMEOUT", "1");
    const auto started = std::chrono::steady_clock::now();
    const std::string path = "MYSQL:kv,host=127.0.0.1,port=" + std::to_string(silent.port()) + ",user=kv";
    // On a thread of its own, so that an open that never ends fails the
    // test instead of holding it.
    auto done = std::make_shared<std::promise<std::string>>();
    auto result = done->get_future();
    std::thread([done, path] {
        try {
            kv::engine::openFeatureClass(path);
            done->set_value("opened");
        } catch (const kv::com::ComError& e) {
            done->set_value(e.text());
        } catch (...) {
            done->set_value("failed");
        }
    }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(40)), std::future_status::ready) << "the open still waits on the server";
    // Well within the limit of the wait above: the short limit was kept.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(12));
    const std::string text = result.get();
    EXPECT_NE(text, "opened");
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_GT(silent.connections(), 0);
}

TEST(DatabaseConnections, APostgreSqlStatementThatGetsNoAnswerEnds)
{
    // The client library takes the limit on each statement from the
    // environment the engine sets up for the database drivers.
    kv::engine::ensureGdal();
    const char* options = std::getenv("PGOPTIONS");
    ASSERT_TRUE(options);
    EXPECT_NE(std::string(options).find("statement_timeout="), std::string::npos) << options;
}
