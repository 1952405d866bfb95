/*
 * Runs HTTP transfers for three component kinds, one at a time per component, without blocking the
 * thread that triggers them. A start reads its inputs into a request record and queues it; a
 * worker thread takes the front request, runs libcurl and collects the body in blocks. The worker
 * then queues a UI event, whose handler lets the kind turn the response into text, an image or a
 * file and send its triggers. Only after that is the current request cleared and the next one
 * started. Worker and event reach the component through a shared link whose owner pointer is
 * nulled on destruction.
 */
#include "components/devices/InstHttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "catalogue/TypeIdNames.h"
#include "engine/EnginePhases.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"
#include "model/values/SharedBitmap.h"
#include "platform/ReplacingFile.h"
#include "util/Folders.h"

namespace {

// A stop asked while a transfer runs is seen by libcurl's progress callback well within this.
constexpr unsigned kStopMs = 5000;

CString HttpRequestTrimmed(CString text) {
  text.Trim();
  return text;
}

// The body as it arrives, each block kept; a body beyond the limit ends the transfer (libcurl
// checks a declared length itself, this a body of unknown length).
struct BodySink {
  CInstHttpBaseRequest::Response* response;
  size_t limit;
};

// Returning a count other than the one offered makes libcurl end the transfer with a write error.
// With a limit of 10485760 and 10485000 bytes held, a block of 1000 would make 10486000, so 0 is
// returned; a block of 760 reaches the limit exactly and is kept.
size_t WriteChunk(char* bytes, size_t size, size_t count, void* data) {
  auto* sink = static_cast<BodySink*>(data);
  const size_t length = size * count;
  if (length == 0) return 0;
  if (sink->response->size + length > sink->limit) return 0;
  sink->response->chunks.emplace_back(bytes, bytes + length);
  sink->response->size += length;
  return length;
}

// A nonzero return makes libcurl abort, so a stopped transfer ends with an error code and is
// reported as failed like any other.
int ProgressCallback(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const wb::CStopSignal*>(data)->Requested() ? 1 : 0;
}

}  // namespace

// What the worker and the completion event share with the component: they reach it only while
// it exists.
struct CInstHttpBaseRequest::Link {
  std::mutex lock;  // the component's going against the worker's hand-over
  std::atomic<CInstHttpBaseRequest*> owner;
  CSynth* synth;
};

CInstHttpBaseRequest::CInstHttpBaseRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                           long timeoutSeconds, long maxBytes)
    : CInst(typeId, parent, position), m_timeoutSeconds(timeoutSeconds), m_maxBytes(maxBytes),
      m_link(std::make_shared<Link>()) {
  m_link->owner = this;
  m_link->synth = GetSynth();
}

// The owner is nulled before the worker is stopped, so a transfer that ends now finds no component
// and queues nothing. The lock is released before the stop because the ending worker takes the
// same lock; holding it would keep the worker from finishing.
CInstHttpBaseRequest::~CInstHttpBaseRequest() {
  {
    std::lock_guard lock(m_link->lock);
    m_link->owner = nullptr;
  }
  StopWorker();
}

void CInstHttpBaseRequest::Unregister(CInst*) { StopWorker(); }

// The current request stays set until its result has been handled on the UI thread, so this still
// says busy when the transfer itself is over.
bool CInstHttpBaseRequest::IsBusy() {
  std::lock_guard lock(m_lock);
  return m_current || !m_queue.empty();
}

// The values are pulled with the start's trigger id and copied, so the worker never reads the
// inputs. A missing input counts as empty, and an empty URL returns before the field lists are
// asked for.
bool CInstHttpBaseRequest::ReadRequest(DWORD triggerId, CString& url, std::vector<Field>& fields) {
  CConnectorIn* urlIn = GetInput(0);
  url = urlIn ? HttpRequestTrimmed(urlIn->GetString(triggerId)) : CString();
  if (url.IsEmpty()) return false;
  CConnectorIn* namesIn = GetInput(1);
  CConnectorIn* valuesIn = GetInput(2);
  const wb::StringArray* names = namesIn ? namesIn->GetStringArray(triggerId) : nullptr;
  const wb::StringArray* values = valuesIn ? valuesIn->GetStringArray(triggerId) : nullptr;
  fields.clear();
  if (names && values)
    for (size_t k = 0; k < std::min(names->size(), values->size()); ++k) fields.push_back({(*names)[k], (*values)[k]});
  return true;
}

// When A is running and B starts, A is told to stop but remains the current request until its
// event is handled. B therefore waits in the queue, and FinishRequest for A starts it. When
// nothing is current, B starts at once.
void CInstHttpBaseRequest::StartRequest(const CString& url, std::vector<Field> fields, std::shared_ptr<void> target) {
  if (!m_link->synth) return;  // no engine, no UI queue to answer through
  StopWorker();
  {
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::make_shared<Request>(Request{url, std::move(fields), std::move(target)}));
  }
  StartNextRequest();
}

void CInstHttpBaseRequest::StopWorker() { m_worker.Stop(kStopMs); }

void CInstHttpBaseRequest::FinishRequest() {
  {
    std::lock_guard lock(m_lock);
    // Cleared before the next start, which would otherwise return because a request is still
    // current.
    m_current.reset();
  }
  StartNextRequest();
}

void CInstHttpBaseRequest::StartNextRequest() {
  std::shared_ptr<Request> request;
  {
    std::lock_guard lock(m_lock);
    if (m_current || m_queue.empty()) return;
    // Taken and marked current under one lock, so two threads starting together cannot both launch
    // a transfer.
    request = m_current = m_queue.front();
    m_queue.pop_front();
  }
  m_worker.Stop(kStopMs);  // the last worker has handed its result over and is ending
  const long seconds = m_timeoutSeconds;
  const long maxBytes = m_maxBytes;
  std::shared_ptr<Link> link = m_link;
  // The lambda captures copies and shared pointers, not the component, so it stays valid if the
  // component goes first.
  m_worker.Start([request, link, seconds, maxBytes](const wb::CStopSignal& stop) {
    auto response = std::make_shared<Response>();
    if (CURL* curl = curl_easy_init()) {
      char errorText[CURL_ERROR_SIZE] = {};
      BodySink sink{response.get(), static_cast<size_t>(maxBytes)};
      curl_easy_setopt(curl, CURLOPT_URL, request->url.GetString());
      // Only the web's own protocols, also where a redirect leads; certificates are checked
      // (libcurl's default, never switched off here).
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      // Without this libcurl may use signals for timeouts, which does not suit a process with
      // several threads.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
      // Progress is off by default, and then the callback that sees the stop would never be
      // called.
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteChunk);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
      // Limits the whole transfer, not just a stall: a file of 104857600 bytes must average about
      // 350000 bytes a second to finish in 300 seconds.
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
      curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE, maxBytes);
      curl_mime* mime = nullptr;
      if (!request->fields.empty()) {
        mime = curl_mime_init(curl);
        for (const Field& field : request->fields) {
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, field.name.GetString());
          curl_mime_data(part, field.value.GetString(), CURL_ZERO_TERMINATED);
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
      }
      const CURLcode code = curl_easy_perform(curl);
      response->code = static_cast<int>(code);
      // The buffer holds libcurl's detailed message when it has one; if it is empty, the general
      // text for the code is used.
      if (code != CURLE_OK) response->error = errorText[0] ? errorText : curl_easy_strerror(code);
      // The form must outlive the transfer that reads it, so it is freed only here; for a GET it
      // is null, which libcurl accepts.
      curl_mime_free(mime);
      curl_easy_cleanup(curl);
    }
    // The result goes to the UI thread; the next request starts when it has been handled (or
    // dropped unhandled).
    std::lock_guard lock(link->lock);
    CInstHttpBaseRequest* owner = link->owner;
    // Checked under the link's lock, which the destructor also takes, so the component cannot go
    // between this test and the queueing.
    if (!owner) return;
    PhasesOf(*link->synth).QueueUiEvent(new CTimedEventCustom(
        owner, "HttpDone",
        [link, request, response] {
          // The owner is read again because the component may have gone while the event waited.
          if (CInstHttpBaseRequest* o = link->owner) o->OnResponse(request->target, *response);
        },
        [link] {
          if (CInstHttpBaseRequest* o = link->owner) o->FinishRequest();
        }));
  });
}

// All outputs share one trigger id. Call it after the results are stored, since receivers may read
// them back during the send.
void CInstHttpBaseRequest::SendTriggers(int count) {
  const DWORD id = NewTriggerId();
  for (int i = 0; i < count; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(id);
}

// ---------------------------------------------------------------------------------------------

CInstHttpStringRequest::CInstHttpStringRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstHttpBaseRequest(typeId, parent, position, 60, kStringLimit) {}

// Only input 3 starts a request; the other inputs are merely read at that moment.
void CInstHttpStringRequest::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CString url;
  std::vector<Field> fields;
  if (inIndex == 3 && ReadRequest(triggerId, url, fields)) StartRequest(url, std::move(fields), nullptr);
}

CString CInstHttpStringRequest::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex == 0) return m_text;
  if (outIndex == 2) return m_error;
  return CString();
}

// Earlier text is dropped first, so a failure leaves output 0 empty, and a partly received body is
// not shown.
void CInstHttpStringRequest::OnResponse(const std::shared_ptr<void>&, const Response& response) {
  m_text.Empty();
  m_success = response.code == 0;
  m_error = m_success ? CString() : response.error;
  if (m_success)
    for (const std::vector<BYTE>& chunk : response.chunks)
      m_text.Append(reinterpret_cast<const char*>(chunk.data()), static_cast<int>(chunk.size()));
  SendTriggers(3);
}

// ---------------------------------------------------------------------------------------------

CInstHttpBitmapRequest::CInstHttpBitmapRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstHttpBaseRequest(typeId, parent, position, 300, kBitmapLimit) {}

// Defined here because the header only forward-declares CSharedBitmap, and the unique_ptr needs
// the full type to delete it.
CInstHttpBitmapRequest::~CInstHttpBitmapRequest() = default;

void CInstHttpBitmapRequest::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CString url;
  std::vector<Field> fields;
  if (inIndex == 3 && ReadRequest(triggerId, url, fields)) StartRequest(url, std::move(fields), nullptr);
}

CSharedBitmap* CInstHttpBitmapRequest::R2L_GetBitmap(DWORD, WORD outIndex) {
  return outIndex == 0 ? m_bitmap.get() : nullptr;
}

void CInstHttpBitmapRequest::OnResponse(const std::shared_ptr<void>&, const Response& response) {
  m_bitmap.reset();
  m_success = response.code == 0;
  m_error = m_success ? CString() : response.error;
  if (m_success && response.size > 0) {
    // The decoder needs one contiguous block, so the pieces are joined first, with the size
    // reserved to avoid regrowth.
    std::vector<BYTE> body;
    body.reserve(response.size);
    for (const std::vector<BYTE>& chunk : response.chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    if (Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromMemory(body.data(), body.size())) {
      m_bitmap = std::make_unique<CSharedBitmap>(image);
    } else {
      m_success = false;
      m_error = "Not a valid image";
    }
  }
  SendTriggers(3);
}

// ---------------------------------------------------------------------------------------------

CInstHttpFileRequest::CInstHttpFileRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstHttpBaseRequest(typeId, parent, position, 300, kFileLimit) {}

void CInstHttpFileRequest::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 5) return;
  CString url;
  std::vector<Field> fields;
  if (!ReadRequest(triggerId, url, fields)) return;
  CConnectorIn* pathIn = GetInput(3);
  const CString path = pathIn ? HttpRequestTrimmed(pathIn->GetString(triggerId)) : CString();
  if (path.IsEmpty()) return;
  CConnectorIn* overwriteIn = GetInput(4);
  // Path and overwrite flag are fixed at the start, so later input changes do not affect this
  // download. The shared_ptr<void> still destroys the record as a Target.
  auto target = std::make_shared<Target>(Target{path, overwriteIn && overwriteIn->GetBoolean(triggerId)});
  StartRequest(url, std::move(fields), std::move(target));
}

// The target is the record made by this kind's start, which makes the cast valid. Whether the file
// exists is tested now, after the download, so a file that appeared meanwhile is respected too.
void CInstHttpFileRequest::OnResponse(const std::shared_ptr<void>& target, const Response& response) {
  const auto* file = static_cast<const Target*>(target.get());
  m_success = response.code == 0 && file;
  m_error = m_success ? CString() : response.error;
  if (m_success && FileExists(file->path)) {
    if (!file->overwrite) {
      m_success = false;
      m_error = "File already exists";
    } else if (!IsFileUnlocked(file->path)) {
      m_success = false;
      m_error = "File is not writable";
    }
  }
  if (m_success) {
    // The folders come first because the replacing file is opened beside its final place.
    CreateFolderPath(GetFolderOfPath(file->path));
    // Written beside its place and renamed into it when whole: a failed download or write
    // leaves an earlier file as it was.
    CReplacingFile out;
    m_success = out.Open(file->path.str());
    for (const std::vector<BYTE>& chunk : response.chunks)
      m_success = m_success && out.Write(chunk.data(), chunk.size());
    m_success = m_success && out.Commit();
    if (!m_success) m_error = "File is not writable";
  }
  SendTriggers(2);
}
