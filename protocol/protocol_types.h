// Status codes and the sink through which a protocol object tells the
// browser side about the request it serves.
//
// The page protocol runs on the user-interface thread only: the browser's
// requests, the protocol objects and the session are all called there, one
// call at a time, so nothing in this layer takes a lock. An object of this
// layer must not be handed to another thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace onebook::protocol {

// Status codes keep the values and names the browser's protocol layer has
// always used for them, so that a request's outcome reads the same on both
// sides of the glue. Negative values are failures.
using HResult = std::int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult INET_E_USE_DEFAULT_PROTOCOLHANDLER = static_cast<HResult>(0x800C0011u);
inline constexpr HResult INET_E_OBJECT_NOT_FOUND = static_cast<HResult>(0x800C0006u);

// The HTTP status a request for a page the book does not hold ends with.
inline constexpr std::uint32_t kNotFoundStatus = 404;

constexpr bool Failed(HResult result) { return result < 0; }

// Flags of IInternetProtocolSink::ReportData.
using BindStatusFlags = std::uint32_t;
inline constexpr BindStatusFlags BSCF_FIRSTDATANOTIFICATION = 1;
inline constexpr BindStatusFlags BSCF_LASTDATANOTIFICATION = 4;
inline constexpr BindStatusFlags BSCF_DATAFULLYAVAILABLE = 8;

// What a page served whole inside Start reports: first, last and all data.
inline constexpr BindStatusFlags kWholePageFlags =
    BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE;

// Receives a request's progress from the protocol object serving it. The
// protocol object calls it from inside its own operations, so an
// implementation must not throw: the protocol's operations promise never to
// let an error escape to the browser side.
class IInternetProtocolSink {
 public:
  virtual ~IInternetProtocolSink() = default;

  // `progress` of `progress_max` bytes are now available to Read.
  virtual void ReportData(BindStatusFlags flags, std::uint64_t progress,
                          std::uint64_t progress_max) noexcept = 0;

  // The request has ended with `result`; `error` and `text` add detail for
  // a failure (0 and empty when there is none).
  virtual void ReportResult(HResult result, std::uint32_t error, std::string_view text) noexcept = 0;
};

}  // namespace onebook::protocol
