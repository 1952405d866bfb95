// The HTTP request components: each fetches a URL with libcurl on a worker thread and hands the
// result back on the UI thread as a timed event named "HttpDone".
//
// CInstHttpStringRequest (TypeIds::HttpStringRequest): inputs 0 URL, 1 field names, 2 field
// values, 3 start; outputs 0 the body as text, 1 success, 2 the error text.
// CInstHttpBitmapRequest (TypeIds::HttpBitmapRequest): the same inputs; outputs 0 the body decoded
// as an image (a copy the component owns), 1 success, 2 the error text ("Not a valid image").
// CInstHttpFileRequest (TypeIds::HttpFileRequest): inputs 0 URL, 1 field names, 2 field values,
// 3 file path, 4 overwrite, 5 start; outputs 0 success, 1 the error text ("File already exists",
// "File is not writable"); the body goes to the file, its folders made as needed.
//
// A start reads the URL (trimmed; empty does nothing) and the form fields: names[k] with
// values[k] for k below the shorter list, sent as a multipart/form-data POST; none, a GET.
// Requests run one at a time in trigger order; a start while a transfer runs ends that transfer
// (it is reported as failed) and queues the new one. Only http and https are fetched, also on
// redirects, with the peer's certificate checked; the body is limited in size by kind.
// Each component's queue is guarded by its own lock: starts may come from any thread.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "model/Inst.h"
#include "platform/WinTypes.h"
#include "platform/WorkerThread.h"

class CSharedBitmap;

class CInstHttpBaseRequest : public CInst {
 public:
  struct Field {
    CString name;
    CString value;
  };
  // What a transfer gives: the libcurl result (2 until a transfer ran), its error text, the body.
  struct Response {
    int code = 2;
    CString error;
    std::vector<std::vector<BYTE>> chunks;
    size_t size = 0;
  };
  // The largest body of each kind, in bytes.
  static constexpr long kStringLimit = 0xA00000;
  static constexpr long kBitmapLimit = 0x1400000;
  static constexpr long kFileLimit = 0x6400000;

  CInstHttpBaseRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position, long timeoutSeconds, long maxBytes);
  ~CInstHttpBaseRequest() override;

  void Unregister(CInst* component) override;
  bool IsInputLinked(int) override { return false; }

  // Whether a request is queued or in flight (tests).
  bool IsBusy();

 protected:
  // Queues a request (after ending a transfer that runs); `target` is the kind's own record,
  // handed back with the response.
  void StartRequest(const CString& url, std::vector<Field> fields, std::shared_ptr<void> target);
  // Reads the URL (input 0) and the fields (inputs 1 and 2) of a start; false for an empty URL.
  bool ReadRequest(DWORD triggerId, CString& url, std::vector<Field>& fields);
  // The UI thread: what the transfer gave.
  virtual void OnResponse(const std::shared_ptr<void>& target, const Response& response) = 0;
  void SendTriggers(int count);

 private:
  struct Request {
    CString url;
    std::vector<Field> fields;
    std::shared_ptr<void> target;
  };
  struct Link;
  void StartNextRequest();
  void StopWorker();
  void FinishRequest();

  const long m_timeoutSeconds;
  const long m_maxBytes;
  std::mutex m_lock;  // the queue and the current request
  std::deque<std::shared_ptr<Request>> m_queue;
  std::shared_ptr<Request> m_current;
  std::shared_ptr<Link> m_link;
  wb::CWorkerThread m_worker;
};

class CInstHttpStringRequest : public CInstHttpBaseRequest {
 public:
  CInstHttpStringRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override { return outIndex == 1 && m_success; }

 protected:
  void OnResponse(const std::shared_ptr<void>& target, const Response& response) override;

 private:
  CString m_text;
  CString m_error;
  bool m_success = false;
};

class CInstHttpBitmapRequest : public CInstHttpBaseRequest {
 public:
  CInstHttpBitmapRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstHttpBitmapRequest() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override { return outIndex == 2 ? m_error : CString(); }
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override { return outIndex == 1 && m_success; }
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex) override;

 protected:
  void OnResponse(const std::shared_ptr<void>& target, const Response& response) override;

 private:
  std::unique_ptr<CSharedBitmap> m_bitmap;
  CString m_error;
  bool m_success = false;
};

class CInstHttpFileRequest : public CInstHttpBaseRequest {
 public:
  CInstHttpFileRequest(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override { return outIndex == 1 ? m_error : CString(); }
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override { return outIndex == 0 && m_success; }

 protected:
  void OnResponse(const std::shared_ptr<void>& target, const Response& response) override;

 private:
  struct Target {
    CString path;
    bool overwrite;
  };
  CString m_error;
  bool m_success = false;
};
