// Start and Stop with the erase warning, port errors, the live options and the labels that
// connection threads move.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <future>

#include "app/hour_radio_group.h"
#include "loopback_client.h"
#include "main_window_fixture.h"
#include "unit-sim/simulated_unit.h"

namespace serwer::test {
namespace {

using ServerControlTest = MainWindowTest;

TEST_F(ServerControlTest, StartAsksTheEraseWarningOutsideServiceMode) {
    WriteSettings();
    TfrmMain& window = Open();

    // One scripted answer per question: No first, so the server must stay stopped and the inactive
    // label stays visible.
    prompter_.answers = {false};
    Click("Button1");
    EXPECT_FALSE(window.Core().IsListening());
    ASSERT_EQ(prompter_.questions.size(), 1u);
    EXPECT_EQ(prompter_.questions[0],
              "Uruchomienie serwera odczytów GPRS spowoduje odczyt danych z aut oraz ich "
              "skasowanie\r\nw samochodach ! Odczytane dane z samochodów należy zabezpieczyć w "
              "celu dalszego przetworzenia.\r\nW przeciwnym przypadku dane zostaną stracone "
              "!!\r\nCzy kontynuować ?");
    EXPECT_TRUE(Get<QLabel>("lbNieaktywny").isVisible());

    prompter_.answers = {true};
    Click("Button1");
    EXPECT_TRUE(window.Core().IsListening());
    // A start leaves PacketCount at 1; the restart below shows it is set back to that value.
    EXPECT_EQ(window.Core().PacketCount(), 1);
    EXPECT_TRUE(Get<QLabel>("lbAktywny").isVisible());
    EXPECT_FALSE(Get<QLabel>("lbNieaktywny").isVisible());
    EXPECT_FALSE(Get<QWidget>("btOdczytajTeraz").isEnabled());
    EXPECT_FALSE(Get<QWidget>("rgGodzina").isEnabled());
    EXPECT_TRUE(Get<QWidget>("Button3").isEnabled());
    EXPECT_TRUE(Get<QWidget>("edPort").isEnabled());
    EXPECT_EQ(Text("lbPlanOdczytu"), window.Core().PlannedReadingText());

    // No while running: nothing changes.
    window.Core().CountPacket();
    prompter_.answers = {false};
    Click("Button1");
    EXPECT_TRUE(window.Core().IsListening());
    EXPECT_EQ(window.Core().PacketCount(), 2);

    // Yes while running: stopped, then started again.
    prompter_.answers = {true};
    Click("Button1");
    EXPECT_TRUE(window.Core().IsListening());
    EXPECT_EQ(window.Core().PacketCount(), 1);

    Click("Button2");
    EXPECT_FALSE(window.Core().IsListening());
    EXPECT_TRUE(Get<QLabel>("lbNieaktywny").isVisible());
    EXPECT_FALSE(Get<QLabel>("lbAktywny").isVisible());
    EXPECT_TRUE(Get<QWidget>("btOdczytajTeraz").isEnabled());
    EXPECT_TRUE(Get<QWidget>("rgGodzina").isEnabled());
    EXPECT_FALSE(Get<QCheckBox>("cbKasuj").isEnabled());  // normal mode: locked for the run
    // Four questions in all: the first No, the Yes, the No while running and the Yes that
    // restarted.
    EXPECT_EQ(prompter_.questions.size(), 4u);
}

TEST_F(ServerControlTest, ServiceModeWithoutEraseStartsWithoutQuestion) {
    // In service mode ("sv") with Kasowac=0 no warning is asked; cbKasuj is locked while running
    // and, unlike normal mode, unlocked again after the stop.
    WriteSettings("Kasowac=0\r\n");
    TfrmMain& window = Open("sv");
    Click("Button1");
    EXPECT_TRUE(window.Core().IsListening());
    EXPECT_FALSE(Get<QCheckBox>("cbKasuj").isEnabled());
    Click("Button2");
    EXPECT_TRUE(Get<QCheckBox>("cbKasuj").isEnabled());
    EXPECT_TRUE(prompter_.questions.empty());
}

TEST_F(ServerControlTest, StartWhileRunningWithAutoStartKeepsTheServer) {
    WriteSettings();
    // Opened with "start" the server is already listening, so Button1 must keep it on the same
    // port and ask nothing.
    TfrmMain& window = Open("start");
    const auto port = window.Core().Port();
    Click("Button1");
    EXPECT_TRUE(window.Core().IsListening());
    EXPECT_EQ(window.Core().Port(), port);
    EXPECT_TRUE(prompter_.questions.empty());
}

TEST_F(ServerControlTest, PortErrorsAreShownAndTheServerStaysStopped) {
    // A port that is taken.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address with port 0 lets the kernel choose a free port; getsockname reads back the
    // number, which stays taken while this socket listens.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string takenPort = std::to_string(ntohs(address.sin_port));

    // The empty second argument gives an empty Port value, so the edit starts empty even though
    // the window was opened with "start".
    WriteSettings("", "");  // a present but empty "Port"
    TfrmMain& window = Open("start");
    EXPECT_EQ(Get<QLineEdit>("edPort").text().toStdString(), "");
    // Three failing inputs: the empty string and "abc" fail integer parsing with the quoted
    // message, while the taken port fails when the server opens it and only its number is looked
    // for in the message.
    for (const std::string& port : {std::string(), std::string("abc"), takenPort}) {
        SCOPED_TRACE(port);
        // Cleared each round so exactly one error per attempt can be asserted.
        prompter_.errors.clear();
        Get<QLineEdit>("edPort").setText(QString::fromStdString(port));
        Click("Button1");
        EXPECT_FALSE(window.Core().IsListening());
        EXPECT_TRUE(Get<QLabel>("lbNieaktywny").isVisible());
        EXPECT_TRUE(Get<QWidget>("rgGodzina").isEnabled());
        ASSERT_EQ(prompter_.errors.size(), 1u);
        if (port != takenPort) {
            EXPECT_EQ(prompter_.errors[0], "'" + port + "' is not a valid integer value");
        } else {
            EXPECT_NE(prompter_.errors[0].find(takenPort), std::string::npos);
        }
    }
    ::close(taken);
}

TEST_F(ServerControlTest, LiveOptionsFollowTheControls) {
    WriteSettings("Kasowac=1\r\n");
    TfrmMain& window = Open("sv");
    LiveOptions& options = window.Core().Options();
    Get<QCheckBox>("cbKasuj").setChecked(false);
    Get<QCheckBox>("cbOdbieraj").setChecked(true);
    // Item 2 gives hour 3 and item 23, labelled "00", gives hour 0, consistent with hour = (index
    // + 1) mod 24.
    Get<THourRadioGroup>("rgGodzina").SetItemIndex(2);
    EXPECT_FALSE(options.eraseAfterRead);
    EXPECT_TRUE(options.receiveData);
    EXPECT_EQ(options.readingHour, 3);
    // Clicking the radio button itself, not SetItemIndex, must also move ItemIndex and the
    // options.
    Get<QAbstractButton>("rgGodzinaItem23").click();  // "00"
    EXPECT_EQ(Get<THourRadioGroup>("rgGodzina").ItemIndex(), 23);
    EXPECT_EQ(options.readingHour, 0);
}

TEST_F(ServerControlTest, LabelsMoveWhenUnitsConnect) {
    WriteSettings();
    TfrmMain& window = Open("start");
    EXPECT_EQ(Text("lbIlosc"), "0");
    // Cleared first so the later check proves that a connecting unit rewrote the plan label.
    Get<QLabel>("lbPlanOdczytu").clear();

    // Each simulated unit runs on another thread through std::async; run.get() is called only
    // after WaitFor has seen the future ready, so the get never blocks.
    const auto send = [&window](const std::string& registration) {
        unit_sim::UnitOptions unit;
        unit.port = window.Core().Port();
        unit.status.registration = registration;
        unit.sessionTimeout = std::chrono::seconds(20);
        auto run = std::async(std::launch::async,
                              [unit]() { return unit_sim::SimulatedUnit(unit).Run(); });
        // The window's thread keeps running its event loop meanwhile.
        EXPECT_TRUE(WaitFor([&run]() {
            return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        EXPECT_TRUE(run.get().Completed());
    };

    send("WX11111");
    EXPECT_TRUE(WaitFor([this]() { return Text("lbIlosc") == "1"; }));
    EXPECT_EQ(Text("lbPlanOdczytu"), window.Core().PlannedReadingText());
    // The unit's connection must have closed before the thread label is expected back at 0.
    EXPECT_TRUE(WaitFor([&window]() { return window.Core().OpenConnectionCount() == 0; }));
    // "Otwartych wątków" follows the connections down as well as up.
    EXPECT_TRUE(WaitFor([this]() { return Text("lbWontki") == "0"; }));
    {
        // A client that connects and sends nothing raises lbWontki to 1; leaving the scope closes
        // it and the label must drop back to 0.
        LoopbackClient silent(window.Core().Port());
        EXPECT_TRUE(WaitFor([this]() { return Text("lbWontki") == "1"; }));
    }
    EXPECT_TRUE(WaitFor([this]() { return Text("lbWontki") == "0"; }));

    send("WX22222");
    // A second unit raises lbIlosc to 2, so the count adds up across connections.
    EXPECT_TRUE(WaitFor([this]() { return Text("lbIlosc") == "2"; }));
}

TEST_F(ServerControlTest, StopKeepsTheWindowAliveWithItsButtonsDisabled) {
    WriteSettings();
    TfrmMain& window = Open("start");
    ASSERT_TRUE(window.Core().IsListening());
    // Posted before the stop: it runs while the stop waits for the connection threads.
    bool ranDuringStop = false;
    bool buttonsDisabled = false;
    // A zero-delay timer fires only when the window's event loop runs; had StopServer blocked the
    // thread, it would fire after the stop returned and ranDuringStop would still be false at the
    // check.
    QTimer::singleShot(0, &window, [&]() {
        ranDuringStop = true;
        buttonsDisabled = !Get<QWidget>("Button1").isEnabled() &&
                          !Get<QWidget>("Button2").isEnabled() &&
                          !Get<QWidget>("Button4").isEnabled();
    });
    window.StopServer();
    EXPECT_TRUE(ranDuringStop) << "the window's thread was blocked by the stop";
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_FALSE(window.Core().IsListening());
    // Once the stop has finished, all three buttons are enabled again.
    EXPECT_TRUE(Get<QWidget>("Button1").isEnabled());
    EXPECT_TRUE(Get<QWidget>("Button2").isEnabled());
    EXPECT_TRUE(Get<QWidget>("Button4").isEnabled());
}

}  // namespace
}  // namespace serwer::test
