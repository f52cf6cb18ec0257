// The print service end to end: HTTP requests on the loopback address, jobs on the in-process
// virtual printer, the journal on disk.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "service/documents.h"
#include "service/journal.h"
#include "service/printer_object.h"
#include "tests/service/service_fixture.h"

namespace molvex::service {
namespace {

const std::string kReceipt = ReadText(std::string(EXAMPLES_DIR) + "/receipt.json");

// Every route of the server is in the OpenAPI document and every path of the document is a
// route, and the server answers each one (never with its "no such route").
TEST_F(ServiceTest, OpenApiDocumentListsExactlyTheRoutesTheServerHas) {
  Start();
  const Json doc = Json::parse(ReadText(OPENAPI_PATH));
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(doc.value("openapi", "").substr(0, 2), "3.");
  EXPECT_EQ(std::string(OpenApiDocument()), ReadText(OPENAPI_PATH));
  std::set<std::string> documented;
  for (auto path = doc["paths"].begin(); path != doc["paths"].end(); ++path) {
    for (auto op = path.value().begin(); op != path.value().end(); ++op) {
      if (op.key() == "parameters") continue;
      std::string method = op.key();
      for (char& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      documented.insert(method + " " + path.key());
    }
  }
  std::set<std::string> served;
  for (const RouteInfo& r : Routes()) served.insert(std::string(r.method) + " " + r.path);
  EXPECT_EQ(documented, served);

  for (const RouteInfo& r : Routes()) {
    std::string path = r.path;
    for (const char* name : {"{id}", "{key}"}) {
      if (auto at = path.find(name); at != std::string::npos) {
        path.replace(at, std::string(name).size(), name[1] == 'i' ? "front" : "no-such-key");
      }
    }
    const std::string method = r.method;
    httplib::Result res = method == "GET"    ? client->Get(path.c_str())
                          : method == "POST" ? client->Post(path.c_str(), "", "application/json")
                                             : client->Put(path.c_str(), "", "application/json");
    ASSERT_TRUE(res) << method << " " << path;
    const Json reply = JsonOf(res);
    const std::string type = reply.is_object() ? reply.value("type", std::string()) : "";
    EXPECT_NE(type, "urn:molvexecr:problem:no-route") << method << " " << path;
    EXPECT_NE(res->status, 405) << method << " " << path;
  }
  const auto unknown = client->Get("/v1/printers/front/nothing");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(JsonOf(unknown)["type"], "urn:molvexecr:problem:no-route");
}

TEST_F(ServiceTest, SaleOfTheExampleAndARefundArePrinted) {
  Start();
  const auto sale = Post("/v1/printers/front/receipts", kReceipt, "sale-1");
  ASSERT_TRUE(sale);
  ASSERT_EQ(sale->status, 200) << sale->body;
  EXPECT_EQ(sale->get_header_value("Content-Type"), "application/json");
  const Json reply = JsonOf(sale);
  EXPECT_EQ(reply["receipt"], 1);
  EXPECT_EQ(reply["total"], "150.00");
  EXPECT_EQ(reply["paid"], "150.00");
  EXPECT_EQ(reply["change"], "0.00");
  EXPECT_EQ(reply["after"], "printed");
  const std::string paper = Paper();
  EXPECT_NE(paper.find("Сок яблочный 1 л         89.90 Б"), std::string::npos) << paper;
  EXPECT_NE(paper.find("DISCOUNT                   -5.40"), std::string::npos) << paper;
  EXPECT_NE(paper.find("CARD                      100.00"), std::string::npos) << paper;
  EXPECT_NE(paper.find("TOTAL                     150.00"), std::string::npos) << paper;
  EXPECT_NE(paper.find("Ждём вас снова."), std::string::npos) << paper;

  // A refund of one loaf and a price that no binary fraction holds, paid in cash with change.
  const std::string refund = R"({"kind": "refund", "lines": [
      {"type": "article", "article": 1},
      {"type": "item", "name": "Пакет", "price": 0.29, "quantity": "3", "tax": "А"}],
    "payments": [{"type": "cash", "amount": "20"}]})";
  const auto back = Post("/v1/printers/front/receipts", refund, "refund-1");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->status, 200) << back->body;
  EXPECT_EQ(JsonOf(back)["receipt"], 2);
  EXPECT_EQ(JsonOf(back)["total"], "13.37");
  EXPECT_EQ(JsonOf(back)["change"], "6.63");
  const std::string after = Paper().substr(paper.size());
  EXPECT_NE(after.find("REFUND"), std::string::npos) << after;
  EXPECT_NE(after.find("  3.000 x 0.29"), std::string::npos) << after;
  bool programmed = false;
  for (const auto& r : port->requests()) {
    programmed = programmed || (r.command == 107 && r.data.find(",0.29,") != std::string::npos);
  }
  EXPECT_TRUE(programmed);

  // The journal has both, each with its steps before and after.
  const auto job = client->Get("/v1/jobs/refund-1");
  ASSERT_TRUE(job);
  const Json j = JsonOf(job);
  EXPECT_EQ(j["state"], "done");
  EXPECT_EQ(j["result"]["receipt"], 2);
  ASSERT_GE(j["steps"].size(), 2u);
  EXPECT_EQ(j["steps"][0]["phase"], "before");
  EXPECT_EQ(j["steps"][1]["phase"], "after");
  const auto open = std::find_if(j["steps"].begin(), j["steps"].end(),
                                 [](const Json& s) { return s["name"] == "closing"; });
  ASSERT_NE(open, j["steps"].end());
  const auto since = client->Get("/v1/jobs?since=2000-01-01T00:00:00Z");
  ASSERT_TRUE(since);
  ASSERT_EQ(JsonOf(since)["jobs"].size(), 2u);
  EXPECT_EQ(JsonOf(since)["jobs"][0]["key"], "sale-1");
}

TEST_F(ServiceTest, DocumentsThatCannotPrintAreRefusedBeforeAnythingIsSent) {
  Start();
  struct Case {
    const char* document;
    const char* pointer;  // the first problem reported
  };
  const Case cases[] = {
      {R"({"kind": "gift", "lines": [{"type": "article", "article": 1}],
           "payments": [{"type": "cash"}]})",
       "/kind"},
      {R"({"kind": "sale", "lines": [], "payments": [{"type": "cash"}]})", "/lines"},
      {R"({"kind": "sale", "lines": [{"type": "article", "article": 0}],
           "payments": [{"type": "cash"}]})",
       "/lines/0/article"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup", "price": "1.999",
           "tax": "А"}], "payments": [{"type": "cash"}]})",
       "/lines/0/price"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup", "price": 1e1,
           "tax": "А"}], "payments": [{"type": "cash"}]})",
       "/lines/0/price"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup, hot", "price": "1",
           "tax": "А"}], "payments": [{"type": "cash"}]})",
       "/lines/0/name"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "汤", "price": "1",
           "tax": "А"}], "payments": [{"type": "cash"}]})",
       "/lines/0/name"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup", "price": "1",
           "tax": "E"}], "payments": [{"type": "cash"}]})",
       "/lines/0/tax"},
      {R"({"kind": "sale", "lines": [{"type": "text", "text": "a line of more than 24 chars"},
           {"type": "article", "article": 1}], "payments": [{"type": "cash"}]})",
       "/lines/0/text"},
      {R"({"kind": "sale", "lines": [{"type": "article", "article": 1, "discount":
           {"percent": "10", "amount": "1"}}], "payments": [{"type": "cash"}]})",
       "/lines/0/discount"},
      {R"({"kind": "sale", "lines": [{"type": "article", "article": 1, "qty": 2}],
           "payments": [{"type": "cash"}]})",
       "/lines/0/qty"},
      {R"({"kind": "sale", "lines": [{"type": "article", "article": 1}],
           "payments": [{"type": "coins"}]})",
       "/payments/0/type"},
      {R"({"kind": "sale", "lines": [{"type": "article", "article": 1}],
           "payments": [{"type": "cash"}, {"type": "card"}]})",
       "/payments/0/amount"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup", "price": "10",
           "tax": "А"}], "payments": [{"type": "cash", "amount": "9.99"}]})",
       "/payments"},
      {R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup", "price": "10",
           "tax": "А"}], "payments": [{"type": "card", "amount": "10.01"}]})",
       "/payments"},
      {R"({"kind": "sale", "lines": [{"type": "article", "article": 1}],
           "payments": [{"type": "cash"}], "after": ["line\twith a tab"]})",
       "/after/0"},
      {R"([1, 2])", "/"},
  };
  for (const Case& c : cases) {
    for (const char* route :
         {"/v1/printers/front/receipts:validate", "/v1/printers/front/receipts"}) {
      const auto res = Post(route, c.document, "key-of-a-bad-document");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 400) << route << " " << c.document << " -> " << res->body;
      EXPECT_EQ(res->get_header_value("Content-Type"), "application/problem+json");
      const Json problem = JsonOf(res);
      ASSERT_TRUE(problem["problems"].is_array() && !problem["problems"].empty()) << res->body;
      EXPECT_EQ(problem["problems"][0]["pointer"], c.pointer) << c.document << " -> " << res->body;
    }
  }
  const auto broken = Post("/v1/printers/front/receipts", "{\"kind\": ", "k");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 400);
  EXPECT_EQ(JsonOf(broken)["type"], "urn:molvexecr:problem:bad-json");
  EXPECT_EQ(RequestsSent(), 0u);
  // A refused document consumes no key.
  EXPECT_EQ(client->Get("/v1/jobs/key-of-a-bad-document")->status, 404);

  const auto valid = Post("/v1/printers/front/receipts:validate",
                          R"({"kind": "sale", "lines": [{"type": "item", "name": "Soup",
                              "price": "10.10", "quantity": 3, "tax": "А"}],
                              "payments": [{"type": "cash"}]})",
                          "");
  ASSERT_TRUE(valid);
  EXPECT_EQ(valid->status, 200) << valid->body;
  EXPECT_EQ(JsonOf(valid)["total"], "30.30");
  EXPECT_EQ(RequestsSent(), 0u);
  const auto no_key = Post("/v1/printers/front/receipts", kReceipt, "");
  ASSERT_TRUE(no_key);
  EXPECT_EQ(no_key->status, 400);
  EXPECT_EQ(JsonOf(no_key)["type"], "urn:molvexecr:problem:key-required");
  EXPECT_EQ(Post("/v1/printers/back/receipts", kReceipt, "k2")->status, 404);
}

TEST_F(ServiceTest, RetriedRequestGetsTheStoredResultAlsoAfterARestart) {
  Start();
  const auto first = Post("/v1/printers/front/receipts", kReceipt, "till-7-0042");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  EXPECT_FALSE(first->has_header("Idempotent-Replayed"));
  const std::size_t sent = RequestsSent();
  const std::string paper = Paper();

  Restart();
  // The same body in another layout is the same request.
  Json reordered = Json::parse(kReceipt);
  const auto again = Post("/v1/printers/front/receipts", reordered.dump(2), "till-7-0042");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->get_header_value("Idempotent-Replayed"), "true");
  EXPECT_EQ(again->body, first->body);
  EXPECT_EQ(RequestsSent(), sent);
  EXPECT_EQ(Paper(), paper);

  // The key of another request: refused, nothing sent.
  reordered["till"] = 2;
  const auto other = Post("/v1/printers/front/receipts", reordered.dump(), "till-7-0042");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 422);
  EXPECT_EQ(JsonOf(other)["type"], "urn:molvexecr:problem:key-reused");
  const auto other_route =
      Post("/v1/printers/front/nonfiscal", R"({"lines": ["x"]})", "till-7-0042");
  EXPECT_EQ(other_route->status, 422);
  EXPECT_EQ(RequestsSent(), sent);
}

// A journal as a killed service leaves it: a receipt at the printer, its open step written
// without a reading of the printer before it (nothing to compare with).
TEST_F(ServiceTest, JobCutShortByAStopIsReportedAfterTheRestartNeverRunAgain) {
  {
    Journal journal(settings.journal);
    std::string error;
    const auto body = ParseExactJson(kReceipt, error);
    ASSERT_TRUE(body) << error;
    JobRecord job;
    job.key = "cut";
    job.printer = "front";
    job.kind = "receipt";
    job.body_hash = BodyHash(CanonicalJson(*body));
    job.request = CanonicalJson(*body);
    JobRecord existing;
    ASSERT_EQ(journal.Admit(job, existing), Journal::Admission::New);
    journal.SetState("cut", "running");
    journal.Step("cut", 1, "open", "before", "{}");
  }
  Start();
  const auto again = Post("/v1/printers/front/receipts", kReceipt, "cut");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 502) << again->body;
  EXPECT_EQ(JsonOf(again)["type"], "urn:molvexecr:problem:printer-needs-attention");
  EXPECT_EQ(RequestsSent(), 0u);
  const Json job = JsonOf(client->Get("/v1/jobs/cut"));
  EXPECT_EQ(job["state"], "attention");
  ASSERT_GE(job["steps"].size(), 1u);
  EXPECT_EQ(job["steps"][0]["name"], "open");
  EXPECT_EQ(job["steps"][0]["phase"], "before");
}

// Steps written behind reach the file by themselves, in their order; a step committed before its
// bytes takes every earlier one with it; closing the journal writes what still waits.
TEST(JournalTest, StepsWrittenBehindReachTheFileInOrderAndBeforeTheNextCommittedStep) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("molvex-journal-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "journal.sqlite").string();
  const auto step = [](int n, const char* name, const char* phase) {
    return StepRecord{n, name, phase, "{}", Journal::Now()};
  };
  const auto names = [](const std::vector<StepRecord>& steps) {
    std::string all;
    for (const StepRecord& s : steps) all += std::to_string(s.number) + s.phase.substr(0, 1) + " ";
    return all;
  };
  {
    Journal journal(path);
    Journal reader(path);  // another connection sees only what is committed
    JobRecord job;
    job.key = "k";
    job.printer = "front";
    job.kind = "receipt";
    job.body_hash = "h";
    job.request = "{}";
    JobRecord existing;
    ASSERT_EQ(journal.Admit(job, existing), Journal::Admission::New);
    journal.Steps("k", {step(1, "open", "before")});
    journal.StepsBehind("k", {step(1, "open", "after"), step(2, "line 1", "before")});
    std::string seen;
    for (int i = 0; i < 500 && seen != "1b 1a 2b "; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = names(reader.Steps("k"));
    }
    EXPECT_EQ(seen, "1b 1a 2b ");

    // Many written behind at once, then the close: all there as the close's commit returns.
    for (int n = 2; n < 40; ++n) {
      journal.StepsBehind("k", {step(n, "line", "after"), step(n + 1, "line", "before")});
    }
    journal.Steps("k", {step(40, "line", "after"), step(41, "closing", "before")});
    const std::vector<StepRecord> all = reader.Steps("k");
    ASSERT_EQ(all.size(), 81u) << names(all);
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].number, static_cast<int>(i / 2 + 1));
      EXPECT_EQ(all[i].phase, i % 2 == 0 ? "before" : "after");
    }
    journal.StepsBehind("k", {step(41, "closing", "after"), step(42, "read after", "before")});
  }
  Journal reopened(path);
  EXPECT_EQ(reopened.Steps("k").size(), 83u);
  std::filesystem::remove_all(dir);
}

// A stop that comes right after the start (a service manager that changes its mind) ends the
// service: the listening loops have started when Start returns, so none misses the stop.
TEST_F(ServiceTest, AStopRightAfterTheStartEndsTheService) {
  for (int i = 0; i < 20; ++i) {
    Start();
    service->Stop();
    service.reset();
  }
  Start();
  const auto status = client->Get("/v1/printers");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
}

TEST_F(ServiceTest, SameKeyWhileTheJobRunsIsAConflict) {
  UseRealTime();
  Start();
  int first_status = 0;
  Json first;
  std::thread till([&] {
    httplib::Client own("127.0.0.1", service->port());
    own.set_read_timeout(60, 0);
    const auto res = own.Post("/v1/printers/front/receipts", {{"Idempotency-Key", "slow"}},
                              kReceipt, "application/json");
    first_status = res ? res->status : -1;
    first = JsonOf(res);
  });
  // Wait until the journal shows the job at the printer (every receipt step takes printer time).
  std::string state;
  for (int i = 0; i < 500 && state != "running"; ++i) {
    const auto job = client->Get("/v1/jobs/slow");
    state = job && job->status == 200 ? JsonOf(job)["state"].get<std::string>() : "";
    if (state != "running") std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(state, "running");
  const auto second = Post("/v1/printers/front/receipts", kReceipt, "slow");
  till.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 409) << second->body;
  EXPECT_EQ(JsonOf(second)["type"], "urn:molvexecr:problem:job-running");
  EXPECT_EQ(second->get_header_value("Location"), "/v1/jobs/slow");
  EXPECT_EQ(first_status, 200);
  EXPECT_EQ(first["receipt"], 1);
}

TEST_F(ServiceTest, PrinterRefusalCancelsTheReceiptAndCarriesTheDriversCodes) {
  Start();
  const std::string unknown_article = R"({"kind": "sale", "lines": [
      {"type": "article", "article": 1}, {"type": "article", "article": 77}],
    "payments": [{"type": "cash"}]})";
  const auto res = Post("/v1/printers/front/receipts", unknown_article, "k-77");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 422) << res->body;
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/problem+json");
  const Json p = JsonOf(res);
  EXPECT_EQ(p["type"], "urn:molvexecr:problem:printer-refused");
  EXPECT_EQ(p["step"], "line 2");
  EXPECT_EQ(p["GetError"], 7);
  EXPECT_EQ(p["StatusBytes"], -2);
  EXPECT_EQ(p["Status"].size(), 6u);
  EXPECT_NE(p["detail"].get<std::string>().find("cancelled"), std::string::npos);
  EXPECT_EQ(port->device().receipt().kind, sim::ReceiptKind::None);
  // The next receipt prints.
  const auto next = Post("/v1/printers/front/receipts", kReceipt, "k-next");
  EXPECT_EQ(next->status, 200) << next->body;
  const auto replay = Post("/v1/printers/front/receipts", unknown_article, "k-77");
  EXPECT_EQ(replay->status, 422);
  EXPECT_EQ(replay->get_header_value("Idempotent-Replayed"), "true");
}

TEST_F(ServiceTest, OfflinePrinterGives503AndTheSameKeyPrintsOnceItIsBack) {
  Start();
  port->printer().PowerOff();
  const auto off = Post("/v1/printers/front/receipts", kReceipt, "while-off");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->status, 503) << off->body;
  const Json p = JsonOf(off);
  EXPECT_EQ(p["type"], "urn:molvexecr:problem:printer-offline");
  EXPECT_EQ(p["GetError"], 19);
  EXPECT_EQ(p["TimeOutFP"], true);
  const auto status = client->Get("/v1/printers/front/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(JsonOf(status)["state"], "offline");
  EXPECT_EQ(Paper(), "");

  port->printer().PowerOn();
  const auto on = Post("/v1/printers/front/receipts", kReceipt, "while-off");
  ASSERT_TRUE(on);
  EXPECT_EQ(on->status, 200) << on->body;
  EXPECT_FALSE(on->has_header("Idempotent-Replayed"));
  EXPECT_EQ(JsonOf(on)["receipt"], 1);
  const Json st = JsonOf(client->Get("/v1/printers/front/status"));
  EXPECT_EQ(st["state"], "ready");
  EXPECT_EQ(st["last_receipt"], 1);
  EXPECT_EQ(st["receipt"], "none");
}

// Two printers, one switched off: its jobs get 503, the other one keeps printing.
TEST_F(ServiceTest, OnePrinterOfflineTheOtherKeepsPrinting) {
  sim::InProcessPort back(*clock, options);
  Program(back, 1, '\xC0', "12.50", "Хлеб");
  Program(back, 2, '\xC1', "30.00", "Молоко");
  PrinterSettings second;
  second.id = "back";
  second.port = 2;
  settings.printers.push_back(second);
  service = std::make_unique<Service>(
      settings, std::vector<PrinterLine>{{port.get(), clock}, {&back, clock}});
  std::string error;
  ASSERT_TRUE(service->Start(error)) << error;
  client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
  client->set_read_timeout(60, 0);
  port->printer().PowerOff();
  EXPECT_EQ(Post("/v1/printers/front/receipts", kReceipt, "a")->status, 503);
  EXPECT_EQ(Post("/v1/printers/back/receipts", kReceipt, "b")->status, 200);
  EXPECT_EQ(back.device().receipt().kind, sim::ReceiptKind::None);
  EXPECT_NE(back.requests().size(), 0u);
  const Json printers = JsonOf(client->Get("/v1/printers"))["printers"];  // by id
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0]["id"], "back");
  EXPECT_EQ(printers[0]["state"], "ready");
  EXPECT_EQ(printers[1]["state"], "offline");
  service.reset();  // the service lets go of the printer before it goes
}

TEST_F(ServiceTest, HostTokenOriginAndSizeAreChecked) {
  settings.allowed_origins = {"https://pos.example.com"};
  settings.body_limit = 4096;
  settings.token_file = (dir / "token").string();
  std::ofstream(settings.token_file) << "0123456789abcdef0123456789abcdef\n";
  std::filesystem::permissions(settings.token_file, std::filesystem::perms::owner_read);
  Start();
  // DNS rebinding: a page of another name that resolves here.
  const auto rebound = client->Get("/v1/printers", {{"Host", "evil.example:8719"}});
  EXPECT_EQ(rebound->status, 403);
  EXPECT_EQ(JsonOf(rebound)["type"], "urn:molvexecr:problem:host-refused");
  EXPECT_EQ(client->Get("/v1/printers", {{"Host", "localhost:8719"}})->status, 200);

  // A page of an origin not listed is refused; a listed one gets CORS and its preflight.
  const auto foreign =
      Post("/v1/printers/front/receipts", kReceipt, "k", {{"Origin", "https://shop.example.net"}});
  EXPECT_EQ(foreign->status, 403);
  EXPECT_EQ(JsonOf(foreign)["type"], "urn:molvexecr:problem:origin-refused");
  const auto preflight = client->Options("/v1/printers/front/receipts",
                                         {{"Origin", "https://pos.example.com"},
                                          {"Access-Control-Request-Method", "POST"},
                                          {"Access-Control-Request-Private-Network", "true"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "https://pos.example.com");
  const std::string allowed = preflight->get_header_value("Access-Control-Allow-Headers");
  EXPECT_NE(allowed.find("Authorization"), std::string::npos);
  EXPECT_NE(allowed.find("Idempotency-Key"), std::string::npos);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Private-Network"), "true");
  const auto listed = client->Get("/v1/printers", {{"Origin", "https://pos.example.com"}});
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(listed->get_header_value("Access-Control-Allow-Origin"), "https://pos.example.com");
  EXPECT_EQ(client->Options("/v1/printers", {{"Origin", "https://pos.example.com.evil"}})->status,
            403);

  // Administrator routes need the token even from this machine.
  const std::string call = R"({"entry": "GetVerDLL"})";
  const auto anonymous = Post("/v1/printers/front/calls", call, "c1");
  EXPECT_EQ(anonymous->status, 401);
  EXPECT_EQ(anonymous->get_header_value("WWW-Authenticate"), "Bearer");
  EXPECT_EQ(Post("/v1/printers/front/calls", call, "c1",
                 {{"Authorization", "Bearer 0123456789abcdef0123456789abcdeX"}})
                ->status,
            401);
  const auto admin = Post("/v1/printers/front/calls", call, "c1",
                          {{"Authorization", "Bearer 0123456789abcdef0123456789abcdef"}});
  EXPECT_EQ(admin->status, 200) << admin->body;
  EXPECT_NE(JsonOf(admin)["result"].get<std::string>().find("MolvexECR"), std::string::npos);

  const auto large = Post("/v1/printers/front/receipts", std::string(5000, ' '), "big");
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(RequestsSent(), 0u);  // GetVerDLL sends nothing; the refusals sent nothing either
  EXPECT_EQ(Paper(), "");
}

TEST_F(ServiceTest, ListeningBeyondThisMachineNeedsAToken) {
  settings.listen = {"127.0.0.1", "0.0.0.0"};
  Service open_service(settings, {{port.get(), clock}});
  std::string error;
  EXPECT_FALSE(open_service.Start(error));
  EXPECT_NE(error.find("token"), std::string::npos) << error;
  // A token that others may read is no secret.
  settings.token_file = (dir / "token").string();
  std::ofstream(settings.token_file) << "0123456789abcdef0123456789abcdef";
  std::filesystem::permissions(settings.token_file, std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  Service readable(settings, {{port.get(), clock}});
  error.clear();
  EXPECT_FALSE(readable.Start(error));
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
}

TEST_F(ServiceTest, AdministratorCallsRunAnyEntryByNameWithPasswordsMaskedInTheJournal) {
  settings.token_file = (dir / "token").string();
  std::ofstream(settings.token_file) << "0123456789abcdef0123456789abcdef";
  std::filesystem::permissions(settings.token_file, std::filesystem::perms::owner_read);
  Start();
  const httplib::Headers admin = {{"Authorization", "Bearer 0123456789abcdef0123456789abcdef"}};
  const auto set =
      Post("/v1/printers/front/calls",
           R"({"entry": "ProgramArt", "args": [192, 5, 1, 3.5, "secret-pw", "Чай"]})", "p1", admin);
  ASSERT_EQ(set->status, 200) << set->body;
  EXPECT_EQ(JsonOf(set)["result"], true);
  EXPECT_EQ(port->device().state().articles[5].price, 350);
  const auto read =
      Post("/v1/printers/front/calls", R"({"entry": "GetArtInfo", "args": [5]})", "p2", admin);
  EXPECT_NE(JsonOf(read)["result"].get<std::string>().find("Чай"), std::string::npos) << read->body;
  const auto bad =
      Post("/v1/printers/front/calls", R"({"entry": "GetArtInfo", "args": ["x"]})", "p3", admin);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(Post("/v1/printers/front/calls", R"({"entry": "NoSuchEntry"})", "p4", admin)->status,
            400);
  const Json job = JsonOf(client->Get("/v1/jobs/p1"));
  EXPECT_EQ(job["state"], "done");
  // The journal's file holds no password.
  service.reset();
  std::string journal = ReadText(settings.journal) + ReadText(settings.journal + "-wal");
  EXPECT_EQ(journal.find("secret-pw"), std::string::npos);
}

TEST_F(ServiceTest, ReportsCashClockAndStatusGoThroughTheEntries) {
  Start();
  const Json status = JsonOf(client->Get("/v1/printers/front/status"));
  EXPECT_EQ(status["state"], "ready");
  EXPECT_EQ(status["receipt"], "none");
  EXPECT_EQ(status["paper"], "ok");
  EXPECT_EQ(status["queue"], 0);
  EXPECT_EQ(RequestsSent() > 0, true);

  const auto in =
      Post("/v1/printers/front/cash", R"({"direction": "in", "amount": "100.10"})", "cash-1");
  ASSERT_EQ(in->status, 200) << in->body;
  EXPECT_EQ(JsonOf(in)["drawer"], "100.10");
  const auto out =
      Post("/v1/printers/front/cash", R"({"direction": "out", "amount": 500})", "cash-2");
  EXPECT_EQ(out->status, 422) << out->body;  // more than the drawer holds
  EXPECT_EQ(JsonOf(out)["GetError"], 7);

  ASSERT_EQ(Post("/v1/printers/front/receipts", kReceipt, "r")->status, 200);
  const auto x = Post("/v1/printers/front/reports/x", "", "x-1");
  EXPECT_EQ(x->status, 200) << x->body;
  const auto z = Post("/v1/printers/front/reports/z", "", "z-1");
  ASSERT_EQ(z->status, 200) << z->body;
  EXPECT_EQ(JsonOf(z)["archive"], "written");
  const auto periodic =
      Post("/v1/printers/front/reports/periodic", R"({"from": 1, "to": 1})", "p-1");
  EXPECT_EQ(periodic->status, 200) << periodic->body;
  const std::string reports = Paper();
  EXPECT_NE(reports.find("X-REPORT"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Z-REPORT"), std::string::npos) << reports;
  EXPECT_NE(reports.find("SHORT PERIODIC REPORT"), std::string::npos) << reports;
  // The day's archive was written beside the settings.
  bool archived = false;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    archived = archived || f.path().extension() == ".zre";
  }
  EXPECT_TRUE(archived);

  const Json totals = JsonOf(client->Get("/v1/printers/front/totals"));
  EXPECT_TRUE(totals["sales"].is_string()) << totals.dump();
  const auto clock_read = client->Get("/v1/printers/front/clock");
  EXPECT_EQ(clock_read->status, 200);
  EXPECT_TRUE(JsonOf(clock_read)["clock"].is_string());
  EXPECT_EQ(Post("/v1/printers/front/drawer", R"({"pulse": 200})", "")->status, 400);
  EXPECT_EQ(Post("/v1/printers/front/drawer", R"({"pulse": 20})", "")->status, 200);
  EXPECT_TRUE(port->device().drawer_opened());
  EXPECT_EQ(Post("/v1/printers/front/display", R"({"upper": "Привет"})", "")->status, 200);
  EXPECT_EQ(port->device().display_upper(), "\xCF\xF0\xE8\xE2\xE5\xF2");
}

}  // namespace
}  // namespace molvex::service
