#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kHangLimitMs = 120000;

class OneInstance : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
  }
  void Start(QProcess& p) {
    p.setProcessEnvironment(env);
    p.start(ONEINSTANCE_PROBE, {"vantroc-test"});
    ASSERT_TRUE(p.waitForStarted(kHangLimitMs));
  }
  // The next line the probe prints ("" when it ends without one). The waits
  // below are for the event; their limits only turn a hang into a failure.
  static QByteArray Line(QProcess& p) {
    while (!p.canReadLine())
      if (!p.waitForReadyRead(kHangLimitMs)) break;
    return p.readLine().trimmed();
  }
  QTemporaryDir runtime;
  QProcessEnvironment env;
};

bool Ends(QProcess& p) { return p.state() == QProcess::NotRunning || p.waitForFinished(kHangLimitMs); }

TEST_F(OneInstance, SecondStartEndsAndBringsTheFirstForward) {
  QProcess first, second;
  Start(first);
  ASSERT_EQ(Line(first), "primary");

  QElapsedTimer clock;
  clock.start();
  Start(second);
  ASSERT_TRUE(Ends(second));
  const qint64 ms = clock.elapsed();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), "");  // it never ran as a copy of its own
  // How long it took is a figure, not a condition: the machine may be busy.
  RecordProperty("second_start_ms", int(ms));

  EXPECT_EQ(Line(first), "forward");
  EXPECT_TRUE(Ends(first));
}

TEST_F(OneInstance, TwoStartedTogetherLeaveExactlyOneRunning) {
  QProcess a, b;
  Start(a);
  Start(b);
  // One of them ends (after bringing the other forward), the other runs.
  QByteArray la = Line(a), lb = Line(b);
  EXPECT_TRUE((la == "primary") != (lb == "primary")) << la.constData() << " / " << lb.constData();
  QProcess& primary = la == "primary" ? a : b;
  QProcess& other = la == "primary" ? b : a;
  EXPECT_TRUE(Ends(other));
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_EQ(Line(primary), "forward");
  EXPECT_TRUE(Ends(primary));
}

}  // namespace
