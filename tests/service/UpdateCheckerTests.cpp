// The update checker against the local search service: the real HTTP core and request
// handles, a package folder signed by the project's signer over PyNaCl, and the service host
// double standing in for the dialogs, the message page and the quit. The installer is the
// platform's open hook, which sees the argument vector instead of starting it.

#include "service/UpdateChecker.h"

#include "catalogue/VirekoStrings.h"
#include "net/ClientIdentity.h"
#include "net/Connection.h"
#include "net/HTTPCore.h"
#include "net/HostResolver.h"
#include "platform/net/connmgr.h"
#include "platform/core/settings.h"
#include "platform/storage/files.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "service/PackageSignature.h"
#include "service/ServerReply.h"
#include "service/Settings.h"
#include "service/UpdateReply.h"
#include "shell/Resources.h"
#include "tests/service/ServiceHostDouble.h"
#include "tests/support/PackageSigner.h"
#include "tests/support/SearchService.h"
#include "tests/support/TempDevice.h"
#include "tests/support/TestAppUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace {

namespace pt = platform::testing;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using testsupport::CPackageSigner;
using testsupport::CSearchServicePeer;
using Calls = std::vector<std::string>;

// The first word of the configured installer command and so the first argument the open hook
// should see. Nothing by this name is started, because the hook takes the call instead.
constexpr const char* INSTALLER = "vireko-test-installer";

// Compares whole call strings, so "message 51/152" does not match "message 50/152". It suits lists
// in which other calls may stand around the one looked for.
bool Has(const Calls& calls, const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

// The strings the checker shows, each naming its id.
void RegisterCheckerStrings()
{
    // The text carries the id, so a dialog's wording tells which strings it was built from: the
    // question made of 53 and 55 reads "string 53\nstring 55".
    for (int32_t nId : { 53, 55, 82, 83, 84 })
        RegisterStringSource(nId, new CFixedString(FormatWideString(u"string %d", nId).c_str()));
}

// The reader alone, on replies written here.
class UpdateReply : public ::testing::Test {
protected:
    // The settings and the registry must be ready before a reply is parsed, since parsing stores
    // limits and switches in the settings. TearDown undoes the steps in reverse.
    void SetUp() override
    {
        OpenSettingsKey();
        CreateResourceRegistry();
        RegisterCheckerStrings();
    }
    void TearDown() override
    {
        ReleaseResourceRegistry();
        CloseSettingsKey();
    }

    // Declared first, so it is built before SetUp opens the settings and destroyed after the host
    // double.
    CTempDevice m_device;
    CServiceHostDouble m_host;
};

TEST_F(UpdateReply, OffersNeedAnHttpAddressAndFailuresLeaveTheirMessage)
{
    // The result is 1 for a usable offer and 0 otherwise, whatever the reason. A pending server
    // reply is tracked apart from it: the "error type" row gives 0 and no address, yet leaves its
    // message pending.
    const struct {
        const char* m_pszName;
        const char* m_pszXml;
        int32_t m_nResult;
        const char16_t* m_pszUrl;
        bool m_bPending;
    } cases[] = {
        { "http offer",
          "<brenvik message_type='update' message_text='New' message_persistence='optional' message_id='u1'"
          " message_url='http://svc:81/packages/update.cab'/>",
          1, u"http://svc:81/packages/update.cab", false },
        // The package is fetched by the HTTP core, which speaks plain http.
        { "https address", "<brenvik message_url='https://svc/update.cab'/>", 0, u"", false },
        { "file address", "<brenvik message_url='file:///windows/update.cab'/>", 0, u"", false },
        { "no host", "<brenvik message_url='http:///update.cab'/>", 0, u"", false },
        { "relative", "<brenvik message_url='update.cab'/>", 0, u"", false },
        { "empty", "<brenvik message_url=''/>", 0, u"", false },
        { "no address", "<brenvik message_text='New'/>", 0, u"", false },
        { "no-update beats the offer", "<brenvik message_url='http://svc/u.cab'><no-update/></brenvik>", 0, u"", false },
        { "error child", "<brenvik message_url='http://svc/u.cab'><error type='serverMessage' display_text='Down'/></brenvik>",
          0, u"", true },
        { "error type", "<brenvik message_type='error_busy' message_text='Busy' message_url='http://svc/u.cab'/>", 0, u"",
          true },
        { "other root", "<reply message_url='http://svc/u.cab'/>", 0, u"", false },
        { "not XML", "<brenvik message_url='http://svc/u.cab'", 0, u"", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        // A fresh reader for each row, so an address found below can come only from this row's
        // reply.
        CReplyReader reader;
        // Something left from an earlier reply is never this one's.
        GetPendingServerReply().m_bPending = 1;
        // The parser gets a pointer and a length, and the length leaves out the terminating null.
        std::string xml = c.m_pszXml;
        EXPECT_EQ(ParseUpdateReply(reader, reinterpret_cast<const BYTE*>(xml.data()), static_cast<int32_t>(xml.size())),
                  c.m_nResult);
        EXPECT_EQ(GetUpdateUrl(reader), c.m_pszUrl);
        EXPECT_EQ(GetPendingServerReply().m_bPending != 0, c.m_bPending);
        // The "http offer" row is the one with the full set of attributes. The record holds type,
        // text, persistence and id in that order, while the address is read through GetUpdateUrl.
        if (c.m_nResult == 1 && std::string(c.m_pszName) == "http offer") {
            const CFiveStringRecord& offer = *reader.m_pUpdateMessage;
            EXPECT_EQ(offer.m_strFirst, u"update");
            EXPECT_EQ(offer.m_strSecond, u"New");
            EXPECT_EQ(offer.m_strThird, u"optional");
            EXPECT_EQ(offer.m_strFourth, u"u1");
        }
        // This runs for rejected replies as well, so clearing must also work on a reader that
        // never held an offer.
        ClearUpdateMessage(reader);
        EXPECT_EQ(GetUpdateUrl(reader), u"");
    }
}

TEST_F(UpdateReply, LimitsAreClampedAndSwitchesReadAsPresent)
{
    // These are known starting values: the maximum must move from 20 to 12, and the minimum must
    // still be 5 after the reply.
    SetSettingDword(u"maximum_search_length", 20);
    SetSettingDword(u"minimum_search_length", 5);
    // One reply mixes the forms a value can take: a limit that is no number ('x'), a limit within
    // range (12), a switch set to 0, a switch without its attribute and a negative switch. The
    // lyrics element is left out on purpose.
    std::string xml = "<brenvik><update_information><grab minimum_search_length='x' maximum_search_length='12'/>"
                      "<license_logo enabled='0'/><videos/><previews enabled='-3'/></update_information></brenvik>";
    CReplyReader reader;
    // The result is 0 because there is no offer, but the limits and switches are stored all the
    // same. The return value says nothing about whether settings changed.
    EXPECT_EQ(ParseUpdateReply(reader, reinterpret_cast<const BYTE*>(xml.data()), static_cast<int32_t>(xml.size())), 0);
    EXPECT_EQ(GetSettingDword(u"maximum_search_length"), 12u);
    EXPECT_EQ(GetSettingDword(u"minimum_search_length"), 5u);
    EXPECT_EQ(GetIsAMG(), 0u);
    // Without "enabled", and without the element, the switch stays as it was.
    EXPECT_EQ(HasSetting(u"isVideo"), 0);
    // HasSetting tells a switch that was never stored from one stored as 0, which reading its
    // value alone might not show.
    EXPECT_EQ(HasSetting(u"isLyrics"), 0);
    // A switch is stored as 0 or 1, not as the number sent, so '-3' becomes 1.
    EXPECT_EQ(HasSetting(u"isPreview"), 1);
    EXPECT_EQ(GetIsPreview(), 1u);
}

// Of the signature check itself: the signer's signatures verify, nothing else does.
TEST(PackageSignatures, OnlyTheSignersSignatureOverTheWholeFileVerifies)
{
    CTempDevice device;
    CPackageSigner signer;
    // A second signer with a key of its own. Its key is well formed, so the refusal below comes
    // from the mismatch and not from the key's form.
    CPackageSigner other;
    std::string folder = device.DeviceRoot() + "/virekostore";
    std::filesystem::create_directories(folder);
    std::string package = folder + "/update.cab";
    // The length is given because the text holds null bytes, at which a plain C string would end.
    // The 19 bytes are "MSCF", four nulls, the ten characters of " a package" and the literal's
    // own terminator.
    testsupport::WriteFileText(package, std::string("MSCF\0\0\0\0 a package", 19));
    signer.Sign(package);
    std::string signature = testsupport::ReadFileText(package + ".sig");
    // This has to stop the test on a wrong size, since the checks below pass the buffer on as a
    // full signature.
    ASSERT_EQ(signature.size(), PACKAGE_SIGNATURE_SIZE);
    // Points into the signature string, which must therefore stay unchanged and alive to the end
    // of the test. The altered signature is made in a copy for that reason.
    const auto* pSignature = reinterpret_cast<const BYTE*>(signature.data());
    const std::u16string path = u"\\virekostore\\update.cab";
    const std::u16string key = Utf8ToUtf16(signer.PublicKey());
    std::string upper = signer.PublicKey();
    // The key is written in hex digits, and both letter cases must be accepted.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);

    EXPECT_TRUE(VerifyPackageSignature(path, pSignature, signature.size(), key));
    EXPECT_TRUE(VerifyPackageSignature(path, pSignature, signature.size(), Utf8ToUtf16(upper)));
    EXPECT_FALSE(VerifyPackageSignature(path, pSignature, signature.size(), Utf8ToUtf16(other.PublicKey())));
    // The size is checked as well as the content: one byte short is refused, and so is no
    // signature at all on the next line.
    EXPECT_FALSE(VerifyPackageSignature(path, pSignature, signature.size() - 1, key));
    EXPECT_FALSE(VerifyPackageSignature(path, nullptr, 0, key));
    EXPECT_FALSE(VerifyPackageSignature(path, pSignature, signature.size(), u""));
    // Dropping two digits makes the key one byte too short. The next line puts "zz" in their
    // place, so the length is right again and the digits themselves are what gets refused.
    EXPECT_FALSE(VerifyPackageSignature(path, pSignature, signature.size(), key.substr(2)));
    EXPECT_FALSE(VerifyPackageSignature(path, pSignature, signature.size(), u"zz" + key.substr(2)));
    EXPECT_FALSE(VerifyPackageSignature(u"\\virekostore\\missing.cab", pSignature, signature.size(), key));
    std::string flipped = signature;
    // Changes a single bit of byte 10 and keeps the size, so the refusal comes from the signature
    // check itself and not from the length test.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x40);
    EXPECT_FALSE(VerifyPackageSignature(path, reinterpret_cast<const BYTE*>(flipped.data()), flipped.size(), key));
    // The file grows by one character while the signature stays the old one, which shows that the
    // contents are read again for each call.
    testsupport::WriteFileText(package, std::string("MSCF\0\0\0\0 a package!", 20));
    EXPECT_FALSE(VerifyPackageSignature(path, pSignature, signature.size(), key));
}

TEST(PackageSignatures, TheSignatureLiesBesideThePackageWithItsQueryBehind)
{
    // The suffix goes at the end of the path, before the first '?' or '#'. Appending it to the
    // whole address would put it into the query or the fragment.
    EXPECT_EQ(PackageSignatureUrl(u"http://svc:81/packages/update.cab"), u"http://svc:81/packages/update.cab.sig");
    EXPECT_EQ(PackageSignatureUrl(u"https://svc/get?name=update.cab#top"), u"https://svc/get.sig?name=update.cab#top");
    // An address without a path gets a "/" first, so that the suffix does not become part of the
    // host name. In the next line the slash inside the query must not be taken for the start of a
    // path.
    EXPECT_EQ(PackageSignatureUrl(u"http://svc"), u"http://svc/.sig");
    EXPECT_EQ(PackageSignatureUrl(u"http://svc?x=/y"), u"http://svc/.sig?x=/y");
}

// Runs the checker against real network parts, while the host double records what would be shown.
// Replies and dialog answers take effect when m_app is pumped, so a test acts, pumps and then
// compares the recorded calls.
class UpdateChecker : public ::testing::Test {
protected:
    // One signer and one service for the suite; each test starts with the log and the
    // faults cleared.
    static void SetUpTestSuite()
    {
        // The signer comes first because it prepares the folder that the service is then told to
        // serve. TearDownTestSuite deletes the two in the opposite order.
        s_pSigner = new CPackageSigner;
        CSearchServicePeer::Options options;
        s_packagesDir = s_pSigner->PreparePackages();
        options.m_packagesDir = s_packagesDir;
        s_pService = new CSearchServicePeer(options);
    }
    static void TearDownTestSuite()
    {
        delete s_pService;
        s_pService = nullptr;
        delete s_pSigner;
        s_pSigner = nullptr;
    }

    // The order matters. Settings, strings and the store folder come first, then the identity, the
    // resolver and the core, then the wrapper made over that core. The checker is created last,
    // from a host that already knows core and wrapper.
    void SetUp() override
    {
        m_service.Reset();
        pt::ResetConnectionManager();
        ReleaseConnection();
        pt::SetOfflineResolver(true);
        OpenSettingsKey();
        SetSettingString(u"url", Utf8ToUtf16(m_service.BaseUrl()));
        SetSettingString(u"update_public_key", Utf8ToUtf16(s_pSigner->PublicKey()));
        CreateResourceRegistry();
        RegisterCheckerStrings();
        // The folder must exist before a package can be stored. A sink folder that was never
        // created makes the download fail with "message 58/152".
        CreateDirectoryW(u"\\virekostore", nullptr);
        SetFileSinkFolder(u"\\virekostore");
        // The two blanks are deliberate: the command is split into words, and a run of blanks must
        // not yield an empty argument.
        pt::SetDeviceSetting("INSTALLER", std::string(INSTALLER) + "  --quiet");
        // The hook keeps a pointer to this fixture, so TearDown has to remove it before the object
        // goes. Returning true reports that the installer started.
        pt::SetOpenHook([this](const std::vector<std::string>& argv) {
            m_opened.push_back(argv);
            return true;
        });
        AcquireClientIdentity();
        m_resolver.Start();
        m_core.StartThread();
        m_pWrapper = CreateHTTPWrapper(&m_core);
        // This reference is the fixture's own and is given back by the Release in TearDown.
        m_pWrapper->AddRef();
        m_host.m_pCore = &m_core;
        m_host.m_pWrapper = m_pWrapper;
        m_pChecker.reset(CreateUpdateChecker(m_host));
    }
    // The checker goes first, while the wrapper and the core it works with still exist. The
    // wrapper is shut down before the core thread stops, and the core stops before the resolver.
    void TearDown() override
    {
        m_pChecker.reset();
        m_pWrapper->Shutdown();
        m_core.StopThread();
        m_resolver.Stop();
        ReleaseClientIdentity();
        m_pWrapper->Release();
        // Work still queued runs here, while the settings, the strings and the fixture's members
        // are still there.
        m_app.Pump();
        pt::SetOpenHook(nullptr);
        SetFileSinkFolder(u"");
        ReleaseResourceRegistry();
        CloseSettingsKey();
        ReleaseConnection();
        pt::ResetConnectionManager();
        pt::ClearDeviceSettings();
    }

    CUpdateChecker& Checker() { return *m_pChecker; }
    // Pumps until the checker is idle again or asks its question.
    void AwaitOutcome()
    {
        // A shown question counts as an outcome because it waits for an answer, so waiting for
        // idle alone would run into the time limit. A failed assertion leaves this helper but not
        // the test that called it.
        ASSERT_TRUE(m_app.PumpUntil([&] {
            int32_t nState = Checker().GetState();
            return nState == CUpdateChecker::EIdle || nState == CUpdateChecker::EQuestionShown;
        })) << "still in state " << Checker().GetState();
    }
    // A check with the service's answer shaped by the knobs.
    void Check(uint8_t bInteractive, const std::string& knobs)
    {
        // The rule applies to one matching request, so a later check gets the service's plain
        // answer again. Empty knobs arm nothing.
        if (!knobs.empty())
            m_service.Arm("match=checkForUpdate&count=1&" + knobs);
        Checker().CheckForUpdate(bInteractive);
        // Nothing has been pumped since the call, so the reply cannot have been handled yet.
        EXPECT_EQ(Checker().GetState(), CUpdateChecker::ECheckSent);
        AwaitOutcome();
    }
    // An offer, answered yes; the calls up to the progress dialog are taken.
    void AcceptOffer()
    {
        // A silent check is enough, since an offer is put to the user whoever asked for the check.
        Check(0, "update=offer");
        ASSERT_EQ(Checker().GetState(), CUpdateChecker::EQuestionShown);
        EXPECT_EQ(m_host.TakeCalls(), (Calls { "question 103 14/9" }));
        // Answer only queues the button press; the download starts when the queue is pumped on the
        // next line. Callers therefore find the progress dialog's call as the first one left to
        // take.
        m_host.Answer(m_host.LastDialog(), true);
        m_app.Pump();
    }
    std::string PackageHostPath() const { return m_device.DeviceRoot() + "/virekostore/update.cab"; }
    bool PackageExists() const { return std::filesystem::exists(PackageHostPath()); }
    DWORD Setting(const WCHAR* pszName) { return GetSettingDword(pszName); }

    static CPackageSigner* s_pSigner;
    static CSearchServicePeer* s_pService;
    static std::string s_packagesDir;

    CTempDevice m_device;
    // GoogleTest builds the fixture object after SetUpTestSuite has run, so the pointer is already
    // set when this reference is bound.
    CSearchServicePeer& m_service { *s_pService };
    CTestAppUi m_app;
    CHostResolver m_resolver;
    CHTTPCore m_core;
    CHTTPWrapper* m_pWrapper { nullptr };
    CServiceHostDouble m_host;
    std::unique_ptr<CUpdateChecker> m_pChecker;
    // One argument vector for each time the open hook ran. It starts empty in each test, because
    // GoogleTest makes a new fixture object for each.
    std::vector<std::vector<std::string>> m_opened;
};

CPackageSigner* UpdateChecker::s_pSigner = nullptr;
CSearchServicePeer* UpdateChecker::s_pService = nullptr;
std::string UpdateChecker::s_packagesDir;

TEST_F(UpdateChecker, ANoUpdateReplyChangesNoSetting)
{
    // The values differ from the 12 and 7 sent below, so a limit taken from the reply would show.
    SetSettingDword(u"maximum_search_length", 20);
    SetSettingDword(u"minimum_search_length", 5);
    for (uint8_t bInteractive : { 0, 1 }) {
        // The reply carries valid limits and switches beside the no-update element, and that
        // element alone must keep them from being stored.
        Check(bInteractive, "update=no-update&grab_max=12&grab_min=7&lyrics_search=0&videos=0");
        EXPECT_EQ(m_service.LastField("checkForUpdate", "target"), "/v2/?method=checkForUpdate");
        EXPECT_EQ(m_service.LastField("checkForUpdate", "agent_ok"), "true");
        EXPECT_EQ(Setting(u"maximum_search_length"), 20u);
        EXPECT_EQ(Setting(u"minimum_search_length"), 5u);
        EXPECT_EQ(HasSetting(u"isLyrics"), 0);
        EXPECT_EQ(HasSetting(u"isVideo"), 0);
        // The user hears that there is nothing new after asking for the check; a silent check ends
        // without a word.
        EXPECT_EQ(m_host.TakeCalls(), bInteractive ? Calls { "message 52/121" } : Calls {});
    }
}

TEST_F(UpdateChecker, LimitsAreClampedAndSwitchesStoredWithoutAnOffer)
{
    // Limits outside the range move to its edge, 45 to 30 and 2 to 5, while 17 is stored as it is.
    // Switches shrink to 0 or 1, so 7 and -2 both become 1.
    const struct {
        const char* m_pszKnobs;
        uint8_t m_bInteractive;
        const WCHAR* m_pszSetting;
        DWORD m_dwValue;
    } cases[] = {
        { "grab_max=45", 1, u"maximum_search_length", 30 },
        { "grab_max=45", 0, u"maximum_search_length", 30 },
        { "grab_min=2", 1, u"minimum_search_length", 5 },
        { "grab_max=17", 0, u"maximum_search_length", 17 },
        { "lyrics_search=7", 0, u"isLyrics", 1 },
        { "lyrics_search=0", 0, u"isLyrics", 0 },
        { "videos=0", 1, u"isVideo", 0 },
        { "license_logo=-2", 0, u"isAMG", 1 },
        { "previews=0", 0, u"isPreview", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszKnobs);
        // "none" is a reply with neither an offer nor the no-update element, and here the settings
        // are taken over. With no-update they would have been left alone.
        Check(c.m_bInteractive, std::string("update=none&") + c.m_pszKnobs);
        EXPECT_EQ(Setting(c.m_pszSetting), c.m_dwValue);
        EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
        EXPECT_EQ(m_host.TakeCalls(), c.m_bInteractive ? Calls { "message 52/121" } : Calls {});
    }
}

TEST_F(UpdateChecker, FailedChecksAreToldOnlyWhenTheUserAsked)
{
    // The message depends on how the check failed: 50 for a connection that broke off, 51 for a
    // bad status and 52 for a reply that holds no offer. A redirect is not followed but counts as
    // a bad status.
    const struct {
        const char* m_pszKnobs;
        Calls m_interactive;
        Calls m_silent;
    } cases[] = {
        { "status=500", { "message 51/152" }, {} },
        { "status=302", { "message 51/152" }, {} },
        { "cut=head", { "message 50/152" }, {} },
        { "malformed=notxml", { "message 52/121" }, {} },
        // An error reply shows its server message, whoever asked.
        { "message=serverMessage&text=Maintenance", { "rebuild 16" }, { "rebuild 16" } },
        { "message=serverMessage&message_type=error_busy", { "rebuild 16" }, { "rebuild 16" } },
        // Inside an update check only a server message is shown.
        { "message=checkForUpdate", {}, {} },
        { "message=exit", {}, {} },
    };
    for (const auto& c : cases) {
        for (uint8_t bInteractive : { 1, 0 }) {
            SCOPED_TRACE(std::string(c.m_pszKnobs) + (bInteractive ? " interactive" : " silent"));
            // Set again before each check, so that each round starts from the same view whatever
            // the round before did.
            m_host.m_nCurrentView = EViewServerMessage;
            Check(bInteractive, c.m_pszKnobs);
            EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
            EXPECT_EQ(m_host.TakeCalls(), bInteractive ? c.m_interactive : c.m_silent);
        }
    }
}

// An offer whose package the HTTP core cannot fetch is no offer: no question that could
// only end in a failure, and the log says why.
TEST_F(UpdateChecker, OnlyAnHttpAddressWithAHostIsOffered)
{
    for (const char* pszForm : { "file", "nohost", "https" }) {
        for (uint8_t bInteractive : { 1, 0 }) {
            SCOPED_TRACE(std::string(pszForm) + (bInteractive ? " interactive" : " silent"));
            // A new capture for each round, so the line looked for below must come from this
            // check.
            pt::DebugCapture log;
            Check(bInteractive, std::string("update=offer&links=") + pszForm);
            EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
            EXPECT_EQ(m_host.TakeCalls(), bInteractive ? Calls { "message 52/121" } : Calls {});
            EXPECT_EQ(GetUpdateUrl(Checker().GetReply()), u"");
            EXPECT_TRUE(log.Contains("Update offer ignored")) << log.Text();
        }
    }
    // Counted over all six checks, so none of the refused addresses led to a fetch.
    EXPECT_EQ(m_service.RequestCount("package"), 0);
}

TEST_F(UpdateChecker, AnAnswerNoKeepsTheOfferAndALaterCheckReplacesIt)
{
    Check(0, "update=offer");
    ASSERT_EQ(Checker().GetState(), CUpdateChecker::EQuestionShown);
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "question 103 14/9" }));
    EXPECT_EQ(m_host.LastDialog()->m_strText, u"string 53\nstring 55");
    EXPECT_EQ(m_host.LastDialog()->m_nIconId, 103);
    // The address must survive the question, since it is what a yes would download.
    EXPECT_EQ(Utf16ToUtf8(GetUpdateUrl(Checker().GetReply())), m_service.BaseUrl() + "packages/update.cab");
    m_host.Answer(m_host.LastDialog(), false);
    m_app.Pump();
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
    EXPECT_FALSE(m_host.LastDialog()->m_bOpen);
    // Saying no ends the question but does not drop the offer; that happens when the next reply is
    // read.
    EXPECT_FALSE(GetUpdateUrl(Checker().GetReply()).empty());
    // The question has closed itself: cancelling deletes nothing.
    Checker().Cancel();
    EXPECT_EQ(m_host.TakeCalls(), Calls {});

    // The later reply holds no offer: nothing of the earlier one is left.
    Check(0, "update=no-update");
    EXPECT_EQ(GetUpdateUrl(Checker().GetReply()), u"");
    EXPECT_EQ(m_host.TakeCalls(), Calls {});

    // An address the core does not fetch, handed to the download all the same, fails as a
    // transport failure.
    Checker().StartDownload(u"https://svc/update.cab");
    // The failure is reported inside StartDownload itself, with no pumping in between and no
    // progress dialog opened first.
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "message 50/152" }));
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
    EXPECT_FALSE(PackageExists());
    EXPECT_EQ(m_service.RequestCount("package"), 0);
}

TEST_F(UpdateChecker, AVerifiedPackageGoesToTheInstallerAndTheProgramQuits)
{
    AcceptOffer();
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EDownloadRunning);
    // The double keeps the record of a closed dialog, so the pointer can still be read after the
    // download has ended.
    CServiceHostDouble::SDialog* pProgress = m_host.LastDialog();
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "progress 57/153 0/9" }));
    EXPECT_EQ(pProgress->m_nProgressCalls >= 1, true);
    // Each poll takes the recorded calls away, so those made before "quit" are gone afterwards and
    // cannot be compared later.
    ASSERT_TRUE(m_app.PumpUntil([&] { return Has(m_host.TakeCalls(), "quit"); }));

    std::string package = testsupport::ReadFileText(s_packagesDir + "/update.cab");
    ASSERT_EQ(m_opened.size(), 1u);
    // The configured words come first and the package's full path is added as the last argument.
    EXPECT_EQ(m_opened[0], (std::vector<std::string> { INSTALLER, "--quiet", PackageHostPath() }));
    EXPECT_EQ(testsupport::ReadFileText(PackageHostPath()), package);
    // The bar ended full, and the dialog went before the hand-over.
    EXPECT_EQ(pProgress->m_nValue, static_cast<int32_t>(package.size()));
    // Value and maximum both equal the package's size in bytes, so the bar counts bytes and not
    // percent.
    EXPECT_EQ(pProgress->m_nMaximum, static_cast<int32_t>(package.size()));
    EXPECT_FALSE(pProgress->m_bOpen);
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
    EXPECT_EQ(m_service.LastField("package", "target"), "/packages/update.cab");
    EXPECT_EQ(m_service.LastField("signature", "target"), "/packages/update.cab.sig");
    EXPECT_EQ(m_service.LastField("signature", "agent_ok"), "true");
}

// A hand-over that opens nothing keeps the program: the package goes, the user is told.
TEST_F(UpdateChecker, AHandOverThatOpensNothingFailsAndTheProgramGoesOn)
{
    // The first two rows fail before anything is opened, so the hook is never reached. In the
    // third it runs once and reports that the start failed.
    const struct {
        const char* m_pszName;
        std::optional<std::string> m_installer;
        bool m_bStarts;
        size_t m_nOpened;
    } cases[] = {
        { "no installer configured", std::nullopt, true, 0 },
        { "a blank installer", std::string(" "), true, 0 },
        { "an installer that does not start", std::string(INSTALLER), false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        pt::SetDeviceSetting("INSTALLER", c.m_installer);
        // Takes the place of the fixture's hook so that the row decides the result, and still
        // records the arguments for the count below.
        pt::SetOpenHook([&](const std::vector<std::string>& argv) {
            m_opened.push_back(argv);
            return c.m_bStarts;
        });
        AcceptOffer();
        ASSERT_TRUE(m_app.PumpUntil([&] { return Checker().GetState() == CUpdateChecker::EIdle; }));
        Calls calls = m_host.TakeCalls();
        // The list also holds the progress dialog's calls, so the message is searched for and not
        // compared as the whole list.
        EXPECT_TRUE(Has(calls, "message 51/152")) << ::testing::PrintToString(calls);
        EXPECT_FALSE(Has(calls, "quit"));
        EXPECT_FALSE(PackageExists());
        EXPECT_EQ(m_host.OpenDialogCount(), 0);
        EXPECT_EQ(m_opened.size(), c.m_nOpened);
        // The fixture is shared by all rows, so without this the next row's count would include
        // this one's.
        m_opened.clear();
    }
}

TEST_F(UpdateChecker, TheFragmentOfThePackageAddressIsSentNeitherForThePackageNorItsSignature)
{
    // StartDownload is called directly, so no check, offer or question is needed to reach the
    // download and the signature request.
    Checker().StartDownload(Utf8ToUtf16(m_service.BaseUrl() + "packages/update.cab#part-2"));
    ASSERT_TRUE(m_app.PumpUntil([&] { return Has(m_host.TakeCalls(), "quit"); }));
    EXPECT_EQ(m_service.LastField("package", "target"), "/packages/update.cab");
    EXPECT_EQ(m_service.LastField("signature", "target"), "/packages/update.cab.sig");
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(UpdateChecker, APackageThatDoesNotVerifyIsDeletedAndNeverOpened)
{
    // A package that breaks off is a transport failure and gives 50, while a signature that breaks
    // off gives 51, like a wrong one. In either case the package is deleted.
    const struct {
        const char* m_pszName;
        const char* m_pszRule;
        const char* m_pszMessage;
    } cases[] = {
        { "tampered", "match=package&count=1&tamper=1", "message 51/152" },
        { "unsigned", "match=signature&count=1&signature=missing", "message 51/152" },
        { "other key", "match=signature&count=1&signature=other-key", "message 51/152" },
        { "package 404", "match=package&count=1&status=404", "message 51/152" },
        { "package cut", "match=package&count=1&cut=20", "message 50/152" },
        { "signature cut", "match=signature&count=1&cut=20", "message 51/152" },
        { "signature of another size", "match=signature&count=1&status=200", "message 51/152" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        // The rule matches the package or the signature request and not the check, so the offer
        // still arrives as usual.
        m_service.Arm(c.m_pszRule);
        AcceptOffer();
        ASSERT_TRUE(m_app.PumpUntil([&] { return Checker().GetState() == CUpdateChecker::EIdle; }));
        Calls calls = m_host.TakeCalls();
        EXPECT_TRUE(Has(calls, c.m_pszMessage)) << ::testing::PrintToString(calls);
        // The progress dialog is still open when the download fails, so the checker has to delete
        // it itself.
        EXPECT_TRUE(Has(calls, "delete dialog"));
        EXPECT_FALSE(Has(calls, "quit"));
        EXPECT_TRUE(m_opened.empty());
        EXPECT_FALSE(PackageExists());
        EXPECT_EQ(m_host.OpenDialogCount(), 0);
        // Drops what is left of the rule, so that it cannot touch the next row.
        m_service.Reset();
    }

    // Without a publisher key nothing verifies.
    SetSettingString(u"update_public_key", u"");
    AcceptOffer();
    ASSERT_TRUE(m_app.PumpUntil([&] { return Checker().GetState() == CUpdateChecker::EIdle; }));
    EXPECT_TRUE(Has(m_host.TakeCalls(), "message 51/152"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(PackageExists());
}

TEST_F(UpdateChecker, ACheckDuringADownloadCancelsIt)
{
    // The package is sent slowly in small pieces, so the download is still running when the second
    // check begins.
    m_service.Arm("match=package&count=1&slow=3000&piece=8");
    AcceptOffer();
    // Waits until the service has seen the request, so that a transfer under way is cancelled and
    // not one still waiting to start.
    ASSERT_TRUE(m_service.WaitForRequests("package", 1));
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EDownloadRunning);
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "progress 57/153 0/9" }));

    Checker().CheckForUpdate(0);
    // The cancelling happens within CheckForUpdate: the dialog and the partial package are gone
    // before anything is pumped.
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "delete dialog" }));
    EXPECT_EQ(m_host.OpenDialogCount(), 0);
    EXPECT_FALSE(PackageExists());
    AwaitOutcome();
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
    EXPECT_TRUE(m_opened.empty());
}

// Every way the dialogs close themselves is forgotten, so nothing deletes one twice (the
// double fails a test that does).
TEST_F(UpdateChecker, DialogsThatClosedThemselvesAreNeverDeletedAgain)
{
    for (bool bFirst : { false, true }) {
        SCOPED_TRACE(bFirst ? "left soft key" : "cancel button");
        m_service.Arm("match=package&count=1&slow=3000&piece=8");
        AcceptOffer();
        ASSERT_TRUE(m_service.WaitForRequests("package", 1));
        // Discards the progress dialog's opening call, so that the list compared at the end of the
        // round must be empty.
        m_host.TakeCalls();
        CServiceHostDouble::SDialog* pProgress = m_host.LastDialog();
        m_host.Answer(pProgress, bFirst);
        // Pressed again before the queue ran: one answer.
        m_host.Answer(pProgress, bFirst);
        m_app.Pump();
        EXPECT_FALSE(pProgress->m_bOpen);
        EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
        EXPECT_FALSE(PackageExists());
        // Cancel and a new check would both delete a dialog the checker still held. The empty list
        // below shows that it let go when the dialog closed itself.
        Checker().Cancel();
        Checker().CheckForUpdate(0);
        AwaitOutcome();
        EXPECT_EQ(m_host.TakeCalls(), Calls {});
        // Clears the request log along with the rule; the count of 0 package requests further down
        // depends on it.
        m_service.Reset();
    }

    // A question cancelled while its answer waits: the answer never runs.
    Check(0, "update=offer");
    CServiceHostDouble::SDialog* pQuestion = m_host.LastDialog();
    m_host.Answer(pQuestion, true);
    // The yes is queued but has not run. Cancel deletes the question first, so the pump that
    // follows must not start a download.
    Checker().Cancel();
    m_app.Pump();
    EXPECT_FALSE(pQuestion->m_bOpen);
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
    EXPECT_EQ(m_service.RequestCount("package"), 0);
    // Nothing was taken since the check, so the list shows the question and its deletion in order,
    // with no progress dialog between them.
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "question 103 14/9", "delete dialog" }));
}

TEST_F(UpdateChecker, APackageThatCannotBeStoredIsReportedAndALeftoverGoesAtTheStart)
{
    // This folder was never created, so the package file cannot be opened. That is found out
    // before the progress dialog is shown and before a request is sent.
    SetFileSinkFolder(u"\\nowhere");
    AcceptOffer();
    EXPECT_EQ(m_host.TakeCalls(), (Calls { "message 58/152" }));
    EXPECT_EQ(Checker().GetState(), CUpdateChecker::EIdle);
    EXPECT_EQ(m_service.RequestCount("package"), 0);

    SetFileSinkFolder(u"\\virekostore");
    testsupport::WriteFileText(PackageHostPath(), "left from an earlier run");
    // No check or download follows: making a checker is enough to remove a package left in the
    // folder.
    m_pChecker.reset(CreateUpdateChecker(m_host));
    EXPECT_FALSE(PackageExists());
}

} // namespace
