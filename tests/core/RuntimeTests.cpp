/*
 * Drives CRuntime through start-up, ticking and shut-down using fake modules that write each
 * lifecycle call into a shared journal. It then compares that journal and the captured "Prx" log
 * lines against exact expectations. The fixture builds an SRunContext from its module, update and
 * no-tick lists, with no worker threads. Its destructor terminates the runtime and restores the
 * logger's outputs. Fakes live in a deque owned by the fixture, so the dependency pointers between
 * them stay valid for the whole test. Plain tests at the end pin down version compatibility and
 * the core module's log delivery.
 */
#include "core/CoreModule.h"
#include "core/LogCategories.h"
#include "core/LogTestSupport.h"
#include "core/Runtime.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

namespace
{

using namespace Prx;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Test module whose every lifecycle and notification call appends "<name> <event>" to the journal
// it was given, so one list shows the order of calls across all modules.
class CFakeModule final : public IModule
{
public:
    // The journal is held by reference and must outlive the fake; version and contract go into the
    // id that the runtime checks at start-up.
    CFakeModule(std::string_view name, std::vector<std::string>& journal, SModuleVersion version = {1, 0, 0},
                std::uint32_t contract = ModuleContract)
        : m_id(name, version, contract), m_journal(journal)
    {
    }

    // Calling this twice with the same target adds two entries, which lets tests check that the
    // runtime counts such a dependency once.
    void Needs(const CFakeModule& other, EDependencyKind kind = EDependencyKind::Required,
               SModuleVersion required = {})
    {
        // Stores a pointer to the other fake's id, so that fake must stay alive for as long as the
        // runtime may read it.
        dependencies.push_back(SModuleDependency{&other.GetId(), kind, required});
    }

    const IModuleId& GetId() const override { return m_id; }
    std::span<const SModuleDependency> GetDependencies() const override { return dependencies; }
    bool Initialize() override
    {
        Record("init");
        // Returns false when a test clears initializes, which makes the runtime abort start-up.
        return initializes;
    }
    void Terminate() override { Record("term"); }
    void Update(EPhase phase, float dt) override
    {
        // Records the phase name, so a Simulate tick on A shows up as "A Simulate".
        Record(std::string(PhaseName(phase)));
        // Keeps the dt actually delivered, which the capping test reads back.
        lastDt = dt;
    }
    void OnDependencyInitialized(const IModuleId& dependency) override
    {
        Record(fmt::format("ready({})", dependency.GetName()));
    }
    void OnDependencyTerminating(const IModuleId& dependency) override
    {
        Record(fmt::format("going({})", dependency.GetName()));
    }

    std::vector<SModuleDependency> dependencies;
    bool initializes = true;
    // Starts at a value no test passes to Tick, so a module that was never updated can be told
    // apart from one that got a clamped or negative dt.
    float lastDt = -100.0f;

private:
    void Record(const std::string& event)
    {
        m_journal.push_back(fmt::format("{} {}", m_id.GetName(), event));
    }

    CModuleId m_id;
    std::vector<std::string>& m_journal;
};

// A runtime of the test's own, with the "Prx" messages captured and the console quiet.
class RuntimeTest : public testing::Test
{
protected:
    // Sends log output only to sinks for the length of the test, remembering the previous setting
    // so the destructor can restore it.
    RuntimeTest() : m_oldOutputs(Logging::CLogger::Instance().GetOutputs())
    {
        Logging::CLogger::Instance().SetOutputs(Logging::ELogOutput::Sinks);
    }
    ~RuntimeTest() override
    {
        // Shuts the runtime down while the fakes in m_fakes still exist; in tests that already
        // called Terminate, it runs a second time here.
        m_runtime.Terminate();
        Logging::CLogger::Instance().SetOutputs(m_oldOutputs);
    }

    // Registers every module, schedules each in Simulate and starts the runtime.
    bool Start(std::vector<IModule*> modules)
    {
        m_modules = std::move(modules);
        // Every module goes into Simulate in list order, which is why the schedule line reads
        // Simulate[A B C ].
        for (IModule* module : m_modules)
            m_updates.push_back(SUpdateRegistration{EPhase::Simulate, module});
        return StartAsIs();
    }

    // Starts from the fixture lists exactly as the test set them, for tests that build their own
    // schedule or no-tick list.
    bool StartAsIs()
    {
        SRunContext context;
        context.modules = m_modules;
        context.updates = m_updates;
        context.noTick = m_noTick;
        context.workerCount = 0;
        return m_runtime.Initialize(context);
    }

    // The "Prx" messages without their durations.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> lines = m_log.Take();
        for (std::string& line : lines)
            line = QvlTest::MaskDurations(line);
        return lines;
    }

    CFakeModule& Fake(std::string_view name, SModuleVersion version = {1, 0, 0},
                      std::uint32_t contract = ModuleContract)
    {
        // A deque keeps existing elements in place on emplace_back, so references returned earlier
        // stay valid as more fakes are added.
        return m_fakes.emplace_back(name, m_journal, version, contract);
    }

    std::vector<std::string> m_journal;
    std::deque<CFakeModule> m_fakes; // outlive the runtime's shut-down in the fixture's destructor
    std::vector<IModule*> m_modules;
    std::vector<SUpdateRegistration> m_updates;
    std::vector<IModule*> m_noTick;
    // Declared after m_fakes, so it is destroyed first, while the fakes it points at still exist.
    CRuntime m_runtime;
    QvlTest::CCapturedLog m_log{Logging::LogPrx};
    Logging::ELogOutput m_oldOutputs;
};

TEST_F(RuntimeTest, DependenciesInitializeFirstThenListOrderAndTerminateInReverse)
{
    CFakeModule& a = Fake("A");
    CFakeModule& b = Fake("B");
    CFakeModule& c = Fake("C");
    a.Needs(b);
    a.Needs(b); // listed twice, counted once
    // A depends on B, so B initializes first even though A is listed first; C follows in list
    // order. A is told that B is ready before its own Initialize runs.
    ASSERT_TRUE(Start({&a, &b, &c}));
    // Termination runs in reverse of initialization order: C, then A, then B.
    m_runtime.Terminate();
    EXPECT_THAT(m_journal,
                ElementsAre("B init", "A ready(B)", "A init", "C init", "C term", "A term", "B term"));
    // Start-up first logs the frame schedule and the module versions, then one
    // Initializing/Initialized pair per module, in initialization order.
    EXPECT_THAT(Messages(),
                ElementsAre("INFO Frame schedule: FrameStart[] Pace[] Input[] Simulate[A B C ] Render[] "
                            "PostRender[] ",
                            "INFO Module versions: A 1.0.0 B 1.0.0 C 1.0.0 ", "INFO Initializing B...",
                            "INFO Initialized B in N ms", "INFO Initializing A...",
                            "INFO Initialized A in N ms", "INFO Initializing C...",
                            "INFO Initialized C in N ms", "INFO All modules initialized in N ms",
                            "INFO Terminating C...", "INFO Terminated C in N ms", "INFO Terminating A...",
                            "INFO Terminated A in N ms", "INFO Terminating B...", "INFO Terminated B in N ms",
                            "INFO All modules terminated in N ms"));
}

TEST_F(RuntimeTest, NotificationsReachEveryModuleNamingTheOneConcernedOnce)
{
    CFakeModule& a = Fake("A");
    CFakeModule& b = Fake("B");
    a.Needs(b, static_cast<EDependencyKind>(2)); // no ordering: A starts first
    // Because this Optional entry is also listed, B still initializes first, and A hears ready(B)
    // only once despite the two entries.
    a.Needs(b, EDependencyKind::Optional);
    ASSERT_TRUE(Start({&a, &b}));
    m_runtime.Terminate();
    EXPECT_THAT(m_journal, ElementsAre("B init", "A ready(B)", "A init", "A term", "B term"));

    // With no ordering entry the dependent starts first and hears its dependency going while it still runs.
    m_journal.clear();
    CRuntime runtime;
    CFakeModule& c = Fake("C");
    CFakeModule& d = Fake("D");
    // Kind 7 is no named kind; the journal shows it gives no ordering, so C starts before D.
    c.Needs(d, static_cast<EDependencyKind>(7));
    IModule* const modules[] = {&c, &d};
    // Both modules are scheduled in Render directly, on a runtime separate from the fixture's.
    const SUpdateRegistration updates[] = {{EPhase::Render, &c}, {EPhase::Render, &d}};
    SRunContext context;
    context.modules = modules;
    context.updates = updates;
    ASSERT_TRUE(runtime.Initialize(context));
    runtime.Terminate();
    // C hears ready(D) only after D has initialized, and hears going(D) before D terminates;
    // shut-down reverses start order.
    EXPECT_THAT(m_journal, ElementsAre("C init", "D init", "C ready(D)", "C going(D)", "D term", "C term"));
}

TEST_F(RuntimeTest, DependencyCycleInitializesNothing)
{
    CFakeModule& a = Fake("A");
    CFakeModule& b = Fake("B");
    CFakeModule& c = Fake("C");
    a.Needs(b);
    b.Needs(a);
    // C takes no part in the cycle, yet it does not initialize either: the cycle fails start-up
    // before any module starts, and the error names only A and B.
    EXPECT_FALSE(Start({&c, &a, &b}));
    EXPECT_THAT(m_journal, IsEmpty());
    const auto messages = Messages();
    EXPECT_THAT(messages,
                Contains("ERROR Module dependency cycle among: A B - none of them can initialize first"));
    // The failure summary comes after the other messages.
    EXPECT_EQ(messages.back(), "ERROR Failed to initialize modules");
}

TEST_F(RuntimeTest, ModuleNamingItselfIsACycle)
{
    CFakeModule& a = Fake("A");
    // Even an Optional dependency on itself counts as a cycle.
    a.Needs(a, EDependencyKind::Optional);
    EXPECT_FALSE(Start({&a}));
    EXPECT_THAT(Messages(),
                Contains("ERROR Module dependency cycle among: A - none of them can initialize first"));
}

TEST(ModuleVersion, CompatibleMeansSameMajorAndNoOlderMinorOrPatch)
{
    const struct
    {
        SModuleVersion loaded;
        SModuleVersion required;
        bool compatible;
    } cases[] = {
        {{1, 3, 0}, {1, 2, 0}, true},  {{1, 2, 5}, {1, 2, 0}, true},  {{1, 2, 0}, {1, 2, 0}, true},
        {{1, 1, 9}, {1, 2, 0}, false}, {{2, 0, 0}, {1, 2, 0}, false}, {{1, 2, 3}, {1, 2, 4}, false},
        {{1, 3, 0}, {1, 2, 4}, true},  {{9, 9, 9}, {0, 0, 0}, true},  {{0, 0, 0}, {0, 0, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCompatibleVersion(c.loaded, c.required), c.compatible)
            << FormatVersion(c.loaded) << " for " << FormatVersion(c.required);
}

TEST_F(RuntimeTest, EveryCheckIsReportedBeforeGivingUp)
{
    // A was built for contract 2 while the runtime provides 1, and B at 1.1.9 is below A's 1.2.0
    // requirement.
    CFakeModule& a = Fake("A", {1, 0, 0}, 2);
    CFakeModule& b = Fake("B", {1, 1, 9});
    // Absent is created but never passed to Start, so dependencies on it are missing from the run
    // context.
    CFakeModule& absent = Fake("Absent");
    a.Needs(b, EDependencyKind::Required, {1, 2, 0});
    a.dependencies.push_back(SModuleDependency{nullptr, EDependencyKind::Optional, {}});
    a.Needs(absent, EDependencyKind::Required);
    a.Needs(absent, EDependencyKind::Optional);             // missing but allowed
    b.Needs(absent, static_cast<EDependencyKind>(2));       // missing but allowed
    b.Needs(b, static_cast<EDependencyKind>(2), {2, 0, 0}); // loaded: its version is checked all the same
    // Every check runs and each failure is logged before start-up is refused, so no module
    // initializes.
    EXPECT_FALSE(Start({&a, &b}));
    EXPECT_THAT(m_journal, IsEmpty());
    const auto messages = Messages();
    // Skips the schedule and versions lines logged before the checks.
    const std::vector<std::string> errors(messages.begin() + 2, messages.end());
    // A's errors come in the order of its checks, then B's. B's dependency on itself raises no
    // cycle error here, unlike the Optional self-dependency above.
    EXPECT_THAT(
        errors,
        ElementsAre("ERROR Module 'A' was built against module contract 2, but this runtime provides 1",
                    "ERROR Module 'A' needs 'B' 1.2.0 or a compatible later version, but 1.1.9 is loaded",
                    "ERROR Module 'A' declares a null dependency",
                    "ERROR Module 'A' requires 'Absent', which this run context does not load",
                    "ERROR Module 'B' needs 'B' 2.0.0 or a compatible later version, but 1.1.9 is loaded",
                    "ERROR Failed to initialize modules"));
}

TEST_F(RuntimeTest, FailedModuleIsTerminatedAtOnceAndLaterOnesNeverStart)
{
    CFakeModule& a = Fake("A");
    CFakeModule& b = Fake("B");
    CFakeModule& c = Fake("C");
    b.initializes = false;
    // B's Initialize fails, so B is terminated at once, C is never initialized, and start-up
    // reports failure.
    EXPECT_FALSE(Start({&a, &b, &c}));
    EXPECT_THAT(m_journal, ElementsAre("A init", "B init", "B term"));
    const auto started = Messages();
    // The last six lines run from A's completion through the failure summary.
    EXPECT_THAT(std::vector<std::string>(started.end() - 6, started.end()),
                ElementsAre("INFO Initialized A in N ms", "INFO Initializing B...",
                            "ERROR B failed to initialize", "INFO Terminating B...",
                            "INFO Terminated B in N ms", "ERROR Failed to initialize modules"));
    // After a failed start, Tick updates nothing, and Terminate then shuts down only A, the one
    // module still initialized.
    m_runtime.Tick(0.01f);
    m_runtime.Terminate();
    EXPECT_THAT(m_journal, ElementsAre("A init", "B init", "B term", "A term"));
}

TEST_F(RuntimeTest, TickRunsPhasesInOrderWithDtCappedAtATenthOfASecond)
{
    CFakeModule& a = Fake("A");
    CFakeModule& b = Fake("B");
    // A appears twice in the module list; start-up still succeeds.
    m_modules = {&a, &b, &a};
    // Registrations are out of phase order, and A is in Input twice. A tick runs the phases in the
    // fixed FrameStart, Pace, Input, Simulate, Render, PostRender order and calls each
    // registration once.
    m_updates = {
        {EPhase::PostRender, &a}, {EPhase::FrameStart, &b}, {EPhase::Input, &a}, {EPhase::Input, &a}};
    ASSERT_TRUE(StartAsIs());
    // Drops the init entries so that only the tick's calls remain.
    m_journal.clear();
    m_runtime.Tick(0.016f);
    EXPECT_THAT(m_journal, ElementsAre("B FrameStart", "A Input", "A Input", "A PostRender"));

    const struct
    {
        float given;
        float passed;
    } cases[] = {{0.5f, 0.1f}, {0.05f, 0.05f}, {0.1f, 0.1f}, {0.0f, 0.0f}, {-1.0f, -1.0f}, {1e9f, 0.1f}};
    for (const auto& c : cases)
    {
        m_runtime.Tick(c.given);
        EXPECT_EQ(a.lastDt, c.passed) << c.given;
        EXPECT_EQ(b.lastDt, c.passed) << c.given;
    }
}

TEST_F(RuntimeTest, TickBeforeStartOrAfterTerminateUpdatesNothing)
{
    CFakeModule& a = Fake("A");
    // Ticking before Initialize must record nothing; the check below covers the tick after
    // Terminate.
    m_runtime.Tick(0.01f);
    ASSERT_TRUE(Start({&a}));
    m_runtime.Terminate();
    m_journal.clear();
    m_runtime.Tick(0.01f);
    EXPECT_THAT(m_journal, IsEmpty());
}

TEST_F(RuntimeTest, SchedulingMistakesAreReportedAndStartUpGoesOn)
{
    CFakeModule& a = Fake("A");
    CFakeModule& lazy = Fake("Lazy");
    CFakeModule& quiet = Fake("Quiet");
    CFakeModule& stray = Fake("Stray");
    m_modules = {&a, &lazy, &quiet};
    // Stray is scheduled but not registered, A is also put in phase 9, which does not exist, and
    // Lazy is registered with no update.
    m_updates = {{EPhase::Render, &a}, {EPhase::Pace, &stray}, {static_cast<EPhase>(9), &a}};
    // Quiet is exempt from the never-ticks error; listing Stray here does not excuse its
    // scheduling error.
    m_noTick = {&quiet, &stray};
    // These mistakes are logged as errors, but start-up still succeeds.
    ASSERT_TRUE(StartAsIs());
    const auto messages = Messages();
    // The errors come before the schedule line, which lists only A's valid Render entry.
    EXPECT_THAT(
        std::vector<std::string>(messages.begin(), messages.begin() + 4),
        ElementsAre(
            "ERROR Module 'Stray' is scheduled in phase Pace but was never registered - it will never "
            "tick",
            "ERROR Module 'A' is scheduled in phase 9, which does not exist - it will not tick there",
            "ERROR Module 'Lazy' is registered but never ticks - add a RegisterUpdate for it, or "
            "DeclareNoTick if that is intended",
            "INFO Frame schedule: FrameStart[] Pace[] Input[] Simulate[] Render[A ] PostRender[] "));
}

TEST_F(RuntimeTest, NoModulesStartsAndStopsQuietly)
{
    ASSERT_TRUE(Start({}));
    m_runtime.Terminate();
    // With no modules, start-up logs an empty versions line, and shut-down logs nothing.
    EXPECT_THAT(Messages(),
                ElementsAre("INFO Frame schedule: FrameStart[] Pace[] Input[] Simulate[] Render[] "
                            "PostRender[] ",
                            "INFO Module versions: ", "INFO All modules initialized in N ms"));
    // After a whole start and stop, the logger still reports itself as uninitialized.
    EXPECT_FALSE(Logging::CLogger::Instance().IsInitialized());
}

TEST_F(RuntimeTest, RequestQuitOnlyChangesIsRunning)
{
    CFakeModule& a = Fake("A");
    EXPECT_TRUE(m_runtime.IsRunning());
    // RequestQuit before start-up only clears IsRunning; the runtime still initializes and ticks A
    // afterwards.
    m_runtime.RequestQuit();
    EXPECT_FALSE(m_runtime.IsRunning());
    ASSERT_TRUE(Start({&a}));
    m_runtime.Tick(0.01f);
    EXPECT_THAT(m_journal, ElementsAre("A init", "A Simulate"));
}

TEST_F(RuntimeTest, CoreModuleRunsInFrameStartWithTheWorkerCount)
{
    // Core::Module is a shared global; -1 is set first, so reading 3 back shows that Initialize
    // passed context.workerCount on to it.
    Core::Module.SetWorkerCount(-1);
    m_modules = {&Core::Module};
    m_updates = {{EPhase::FrameStart, &Core::Module}};
    SRunContext context;
    context.modules = m_modules;
    context.updates = m_updates;
    context.workerCount = 3;
    ASSERT_TRUE(m_runtime.Initialize(context));
    EXPECT_EQ(Core::Module.GetWorkerCount(), 3);
    const auto messages = Messages();
    EXPECT_THAT(
        std::vector<std::string>(messages.begin(), messages.begin() + 2),
        ElementsAre("INFO Frame schedule: FrameStart[Core ] Pace[] Input[] Simulate[] Render[] PostRender[] ",
                    "INFO Module versions: Core 1.0.0 "));
}

TEST(CoreModule, UpdateDeliversMessagesLoggedBeforeIt)
{
    Logging::CLogCategory category("CoreUpdate");
    // Log output goes to sinks only, for the length of this session.
    const QvlTest::CLoggerSession session({}, {}, Logging::ELogOutput::Sinks);
    std::vector<std::string> received;
    // The sink is keyed by the address of received, which RemoveSinks uses to detach it before
    // received is read.
    category.AddSink(
        &received, [&received](const Logging::SLogMessage& message) { received.push_back(message.text); }, 1);
    Logging::Log(category, Logging::ELogLevel::Info, Logging::ELogOutput::All, "queued");
    // The logged message is queued rather than delivered to the sink at once.
    EXPECT_THAT(received, IsEmpty());
    // The core module's FrameStart update delivers the queued message to the sinks.
    Core::Module.Update(EPhase::FrameStart, 0.016f);
    category.RemoveSinks(&received);
    EXPECT_THAT(received, ElementsAre("queued"));
}

} // namespace
