// The biquad response kinds.
#include "components/signal/InstBiquadResponse.h"

#include <algorithm>
#include <cmath>

#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"
#include "platform/Mutex.h"

// Evaluates a second-order filter at a row of frequencies when the array is pulled, not when a
// trigger arrives. A trigger is just forwarded; the first pull with a new id reads the inputs and
// fills m_result through the derived class's Point, which gives squared magnitude or phase.
// Further pulls with that id return the stored array.
void CInstBiquadResponse::L2R_TriggerId(DWORD triggerId, WORD) {
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

wb::FloatArray* CInstBiquadResponse::R2L_GetFloatArray(DWORD triggerId, WORD) {
  if (triggerId == m_lastTriggerId) return &m_result;
  // Stored before the inputs are pulled, so a pull that comes back here in the same wave gets
  // m_result instead of recursing.
  m_lastTriggerId = triggerId;
  const Coefficients c{InFloat(0, triggerId), InFloat(1, triggerId), InFloat(2, triggerId),
                       InFloat(3, triggerId), InFloat(4, triggerId), InFloat(5, triggerId)};
  const double f0 = InFloat(6, triggerId);
  const double f1 = InFloat(7, triggerId);
  CConnectorIn* countInput = GetInput(8);
  const int n = countInput ? countInput->GetInt(triggerId) : 0;
  // More points than the largest array length keep the response computed last.
  if (!wb::ArrayLengthAllowed(n, GetName().GetString())) return &m_result;
  const double rate = InFloat(9, triggerId);
  CConnectorIn* logInput = GetInput(LogInput());
  const bool logarithmic = logInput && logInput->GetBoolean(triggerId);
  CConnectorIn* optionInput = GetInput(10);
  const bool option = optionInput && optionInput->GetBoolean(triggerId);

  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_result.clear();
  // Zero or negative counts give an empty array, unlike a refused count.
  if (n <= 0) return &m_result;
  m_result.reserve(static_cast<size_t>(n));
  const double l0 = std::log10(f0), l1 = std::log10(f1);
  for (int i = 0; i < n; ++i) {
    // Dividing by n leaves f1 out: 0 to 100 in 4 points gives 0, 25, 50, 75, and logarithmically
    // 100 to 10000 in 2 points gives 100, 1000.
    const double f = logarithmic ? std::pow(10.0, l0 + i * (l1 - l0) / n) : f0 + i * (f1 - f0) / n;
    const double w = f * 6.283185307179586 / rate;
    m_result.push_back(Point(c, w, option));
  }
  return &m_result;
}

namespace {

// |D|^2 = A0 + A1 cos w + A2 cos 2w.
double DenominatorSquared(double a0, double a1, double a2, double w) {
  // At w = 0 this reduces to (a0 + a1 + a2)^2.
  return (a0 * a0 + a1 * a1 + a2 * a2) + 2 * a1 * (a0 + a2) * std::cos(w) + 2 * a0 * a2 * std::cos(2 * w);
}

}  // namespace

float CInstBiquadFreq::Point(const Coefficients& c, double w, bool decibels) {
  const double numerator =
      (c.b0 * c.b0 + c.b1 * c.b1 + c.b2 * c.b2) + 2 * c.b1 * (c.b0 + c.b2) * std::cos(w) + 2 * c.b0 * c.b2 * std::cos(2 * w);
  const double p = numerator / DenominatorSquared(c.a0, c.a1, c.a2, w);
  // The factor is 10, not 20, because p is already squared: 0.25 gives about -6 dB.
  return static_cast<float>(decibels ? 10 * std::log10(p) : p);
}

float CInstBiquadPhase::Point(const Coefficients& c, double w, bool) {
  const double d2 = DenominatorSquared(c.a0, c.a1, c.a2, w);
  // The real part of the numerator times the conjugate denominator, over |D|^2.
  const double r = ((c.b0 * c.a0 + c.b1 * c.a1 + c.b2 * c.a2) + (c.b1 * (c.a0 + c.a2) + c.a1 * (c.b0 + c.b2)) * std::cos(w) +
                    (c.b2 * c.a0 + c.b0 * c.a2) * std::cos(2 * w)) / d2;
  const double s1 = c.b1 * c.a0 - c.b0 * c.a1 + c.b2 * c.a1 - c.b1 * c.a2;
  // sin 2w is written as 2 sin w cos w, so sin w factors out. A pure delay (b1 = a0 = 1, the rest
  // 0) gives s = sin w and r = cos w, hence phase -w.
  const double s = (s1 + 2 * (c.b2 * c.a0 - c.b0 * c.a2) * std::cos(w)) * std::sin(w) / d2;
  // s is Im H with its sign reversed.
  return static_cast<float>(std::atan2(-s, r));
}
