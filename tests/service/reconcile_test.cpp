// Reconciliation against the in-process virtual printer: a close whose answer is lost is read
// back (the setting for our fully paid receipt left open), and a job the
// printer shows something else for holds the printer until it is resolved.
#include <gtest/gtest.h>

#include "service/journal.h"
#include "tests/service/service_fixture.h"

namespace molvex::service {
namespace {

// 42.50 in two priced lines, paid in cash, and a line of thanks after it.
const char* const kReceipt =
    R"({"kind": "sale", "operator": 1, "till": 1,
        "lines": [{"type": "item", "name": "Хлеб", "price": "12.50", "tax": "А", "group": 1},
                  {"type": "item", "name": "Молоко", "price": "30.00", "tax": "Б", "group": 1}],
        "payments": [{"type": "cash"}],
        "after": ["Спасибо!"]})";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

bool PaperHasReceipt(const std::string& paper, int number) {
  return paper.find("RECEIPT") != std::string::npos &&
         paper.find(" " + std::to_string(number) + "\n", paper.find("RECEIPT ")) !=
             std::string::npos;
}

struct LostClose {
  bool close_paid;    // paid_receipt_left_open = close (else cancel)
  sim::Fault fault;   // on the close
  const char* state;  // the job's end
  int http;           // the answer
  bool printed;       // receipt 1 on the paper
};

void PrintTo(const LostClose& c, std::ostream* os) {
  *os << (c.close_paid ? "close" : "cancel") << " a paid receipt left open, fault "
      << static_cast<int>(c.fault);
}

class LostCloseTest : public ServiceTest, public ::testing::WithParamInterface<LostClose> {};

TEST_P(LostCloseTest, TheAnswerIsWhatThePrinterShows) {
  const LostClose c = GetParam();
  settings.close_paid_receipt = c.close_paid;
  Start();
  port->printer().ArmFor(56, c.fault);
  const auto sale = Post("/v1/printers/front/receipts", kReceipt, "lost-close");
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->status, c.http) << sale->body;
  const Json job = JsonOf(client->Get("/v1/jobs/lost-close"));
  EXPECT_EQ(job["state"], c.state) << job.dump(1);
  const std::string paper = Paper();
  EXPECT_EQ(PaperHasReceipt(paper, 1), c.printed) << paper;
  // The lines after the receipt follow it once it stands on the paper, never a cancelled one.
  if (c.printed) {
    EXPECT_EQ(JsonOf(sale)["receipt"], 1);
    EXPECT_EQ(JsonOf(sale)["total"], "42.50");
    EXPECT_EQ(JsonOf(sale)["after"], "printed");
    EXPECT_EQ(Count(paper, "Спасибо!"), 1u) << paper;
  } else {
    EXPECT_NE(paper.find("*** VOID ***"), std::string::npos) << paper;
    EXPECT_EQ(Count(paper, "Спасибо!"), 0u) << paper;
  }
  // Nothing stays open: the next receipt prints.
  EXPECT_EQ(Post("/v1/printers/front/receipts", kReceipt, "next")->status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Setting, LostCloseTest,
    ::testing::Values(
        // The close never reached the printer: our receipt is still open and fully paid.
        LostClose{true, sim::Fault::Silence, "done", 200, true},
        LostClose{false, sim::Fault::Silence, "not printed", 422, false},
        // The close was carried out, its reply lost: printed, whatever the setting.
        LostClose{true, sim::Fault::WrongTerminator, "done", 200, true},
        LostClose{false, sim::Fault::WrongTerminator, "done", 200, true},
        LostClose{true, sim::Fault::Nak, "done", 200, true}),
    [](const auto& param_info) {
      return std::string(param_info.param.close_paid ? "Close" : "Cancel") +
             (param_info.param.fault == sim::Fault::Silence ? "LostRequest"
              : param_info.param.fault == sim::Fault::Nak   ? "Nak"
                                                            : "LostReply");
    });

// A receipt job a stop cut short after its open, as the journal keeps it, and what the printer
// shows at the restart instead of anything this job could have left.
struct Elsewhere {
  const char* name;
  int receipts_before;  // receipts sold before (the journal says the number was 0)
  int open_command;     // a receipt opened at the printer by someone else (0: none)
  const char* found;    // in what the status says was found
};

void PrintTo(const Elsewhere& c, std::ostream* os) {
  *os << c.name;
}

class ElsewhereTest : public ServiceTest, public ::testing::WithParamInterface<Elsewhere> {};

TEST_P(ElsewhereTest, HoldsThePrinterUntilTheSameKeyFindsItResolved) {
  const Elsewhere c = GetParam();
  settings.token_file = (dir / "token").string();
  std::ofstream(settings.token_file) << "0123456789abcdef0123456789abcdef\n";
  std::filesystem::permissions(settings.token_file, std::filesystem::perms::owner_read);
  if (c.receipts_before > 0) {
    Start();
    for (int i = 0; i < c.receipts_before; ++i) {
      ASSERT_EQ(
          Post("/v1/printers/front/receipts", kReceipt, "before-" + std::to_string(i))->status,
          200);
    }
    service.reset();
  }
  {
    Journal journal(settings.journal);
    JobRecord job;
    job.key = "cut";
    job.printer = "front";
    job.kind = "receipt";
    job.body_hash = BodyHash(CanonicalJson(Json::parse(kReceipt)));
    job.request = CanonicalJson(Json::parse(kReceipt));
    JobRecord existing;
    ASSERT_EQ(journal.Admit(job, existing), Journal::Admission::New);
    journal.SetState("cut", "running");
    journal.Steps("cut", {{1, "read before", "before", "{}", ""},
                          {1, "read before", "after",
                           R"({"receipt_number": 0, "open": "none", "last_z": 0,
                               "receipt_kind": 1, "expected_total_hundredths": 4250})",
                           ""},
                          {2, "open", "before", "{}", ""}});
  }
  if (c.open_command != 0) {
    port->device().Execute(sim::Request{0, c.open_command, "00001,,00001,I"});
  }
  Start();  // reconciles the job before anything else

  const Json job = JsonOf(client->Get("/v1/jobs/cut"));
  EXPECT_EQ(job["state"], "attention") << job.dump(1);
  const auto other = Post("/v1/printers/front/receipts", kReceipt, "other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 409) << other->body;
  EXPECT_EQ(JsonOf(other)["type"], "urn:molvexecr:problem:printer-needs-attention");
  const Json status = JsonOf(client->Get("/v1/printers/front/status"));
  EXPECT_EQ(status["state"], "needs attention");
  EXPECT_NE(status["attention"]["found"].get<std::string>().find(c.found), std::string::npos)
      << status.dump(1);
  EXPECT_FALSE(status["attention"]["ways_out"].empty());
  // Repeated as it stands, the same answer: never a blind cancel.
  const auto same = Post("/v1/printers/front/receipts", kReceipt, "cut");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 502) << same->body;

  // Staff cancel the stranger's receipt at the printer; the same key then finds nothing of the
  // job printed, and the printer is free again.
  if (c.open_command == 0) {
    // What moved the number only the paper tells: an administrator says what the job did.
    const std::string outcome = R"({"outcome": "not printed"})";
    EXPECT_EQ(Post("/v1/jobs/cut/outcome", outcome, "")->status, 401);
    const auto said = Post("/v1/jobs/cut/outcome", outcome, "",
                           {{"Authorization", "Bearer 0123456789abcdef0123456789abcdef"}});
    ASSERT_TRUE(said);
    EXPECT_EQ(said->status, 200) << said->body;
    EXPECT_EQ(JsonOf(said)["state"], "not printed");
    EXPECT_EQ(JsonOf(client->Get("/v1/printers/front/status"))["state"], "ready");
    EXPECT_EQ(Post("/v1/printers/front/receipts", kReceipt, "after")->status, 200);
    return;
  }
  port->device().Execute(sim::Request{0, 57, ""});
  const auto resolved = Post("/v1/printers/front/receipts", kReceipt, "cut");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->status, 422) << resolved->body;
  EXPECT_EQ(JsonOf(client->Get("/v1/printers/front/status"))["state"], "ready");
  EXPECT_EQ(Post("/v1/printers/front/receipts", kReceipt, "after")->status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Found, ElsewhereTest,
    ::testing::Values(Elsewhere{"NumberMovedFurther", 2, 0, "moved from 0 to 2"},
                      Elsewhere{"RefundOfSomeoneElseOpen", 0, 85, "refund receipt is open"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace molvex::service
