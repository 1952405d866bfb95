/*
 * Turns the samples of a spatial board into raw axis values, two tilts and a smoothed heading. The
 * library callback copies a sample into a sync event; OnSyncEvent merges it into m_sample, feeds
 * that to the OrientationWindow and then fires outputs 4-15, whose values R2L_GetFloat reads from
 * these two members. The order matters, since the window needs the merged magnetic field. Axis
 * counts take a separate path, being read from the library when a board attaches.
 */
#include "components/devices/vendors/InstPhidgetsSpatial.h"

#include <cmath>

#include "model/Connector.h"

namespace wb::phidgets {
namespace {

// The constants as the heading has always been computed with them (not full-precision pi).
constexpr double kPi = 3.14159, kTwoPi = 6.28318, kHalfPi = 1.570795, kThreeHalfPi = 4.712385;
// This is 180 / 3.14159, matching the shortened kPi, so that a turn of kTwoPi comes out as 360
// degrees.
constexpr double kDegrees = 57.295827908797776;
// One event carries the whole sample for outputs 4-15. The number must differ from the attach and
// detach types, because OnSyncEvent tests for it first.
constexpr int kSampleEvent = 4;

}  // namespace

void OrientationWindow::Add(const double acceleration[3], const double magneticField[3]) {
  // Acceleration with its second and third components swapped, as a unit vector.
  const double ax = acceleration[0], ay = acceleration[2], az = acceleration[1];
  const double length = std::sqrt(ax * ax + ay * ay + az * az);
  // A sample without a direction (all zero, or not a number) has no tilts: it is left out, and
  // the means stay those of the samples before it.
  if (!(length > 0) || !std::isfinite(length)) return;
  const double ux = ax / length, uy = ay / length, uz = az / length;
  // Dividing by the length keeps both arguments within -1 to 1, as asin requires. An acceleration
  // of (0.5, 0, 0.866) gives t1 of about 0.524, or 30 degrees, and t2 of 0.
  double t1 = std::asin(ux), t2 = std::asin(uz);
  // A negative middle component means the third board axis points the other way; the tilts change
  // sign here and the heading is mirrored below.
  if (uy < 0) {
    t1 = -t1;
    t2 = -t2;
  }
  // M = R1 x R2: R1 turns by t1 in the plane of the first two axes, R2 by t2 in the last two.
  const double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
  const double m[3][3] = {{c1, -s1 * c2, s1 * s2}, {s1, c1 * c2, -c1 * s2}, {0, s2, c2}};
  // The field gets the same swap of axes as the acceleration, with its second component also
  // negated, before the tilts are applied to it.
  const double mag[3] = {magneticField[0], magneticField[2], -magneticField[1]};
  double v[3];
  for (int r = 0; r < 3; ++r) v[r] = m[r][0] * mag[0] + m[r][1] * mag[1] + m[r][2] * mag[2];
  const double p = -v[2], q = -v[0];
  // The value 0 remains when q is 0 and p is not negative, which includes a zero field. With no
  // tilt, field (0, 1, 0) gives 0, (1, 0, 0) gives 90 degrees, (0, -1, 0) gives 180 and (-1, 0, 0)
  // gives 270.
  double h = 0;
  if (p < 0) h = kPi - std::atan(q / p);
  else if (p > 0 && q < 0) h = -std::atan(q / p);
  else if (p > 0 && q > 0) h = kTwoPi - std::atan(q / p);
  else if (p == 0 && q < 0) h = kHalfPi;
  else if (p == 0 && q > 0) h = kThreeHalfPi;
  if (uy < 0) h = std::fabs(h - kTwoPi);
  // Averaging across the jump between 360 and 0 would point the wrong way. With one entry at 350
  // degrees and a new heading of 10, the entry moves to -10 and the mean becomes 0 instead of 180.
  // An empty window has no mean to compare with.
  if (std::fabs(h - m_meanHeading) > 2 && !m_window.empty()) {
    const double shift = h > m_meanHeading ? kTwoPi : -kTwoPi;
    for (Entry& e : m_window) e.heading += shift;
  }
  m_window.push_back({h, t1, t2});
  if (m_window.size() > kSize) m_window.pop_front();
  double sh = 0, s1sum = 0, s2sum = 0;
  for (const Entry& e : m_window) {
    sh += e.heading;
    s1sum += e.tilt1;
    s2sum += e.tilt2;
  }
  // At least the entry just added is present, so the division is never by zero.
  const double n = static_cast<double>(m_window.size());
  // Kept in radians and double precision because the next sample's heading is compared with it.
  m_meanHeading = sh / n;
  m_tilt1 = static_cast<float>(s1sum / n * kDegrees);
  m_tilt2 = static_cast<float>(s2sum / n * kDegrees);
  m_heading = static_cast<float>(m_meanHeading * kDegrees);
}

}  // namespace wb::phidgets

using wb::phidgets::SpatialData;

void CInstPhidgetsSpatial::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetSpatial_set_OnSpatialData_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, SpatialData** samples, int) {
        auto* self = FromCell<CInstPhidgetsSpatial>(user);
        if (!samples || !self || !samples[0]) return 0;
        // The sample is copied while the callback runs, so nothing later depends on the library's
        // buffer.
        const SpatialData first = *samples[0];
        self->OnSpatialData(first);
        return 0;
      },
      Cell());
}

void CInstPhidgetsSpatial::OnSpatialData(const SpatialData& sample) {
  PostSyncEvent(new SyncEvent<SpatialData>(wb::phidgets::kSampleEvent, sample));
}

void CInstPhidgetsSpatial::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex, true);
  if (!api) return;
  if (inIndex == 2) {
    // Rounds to the nearest multiple of 8: 11 gives 1.875, so 8, and 12 gives 2.0, so 16. There is
    // a lower bound but no upper one here.
    const int rate = static_cast<int>(GetInput(2)->GetInt(triggerId) * 0.125 + 0.5) * 8;
    api->CPhidgetSpatial_setDataRate(m_handle, rate < 8 ? 8 : rate);
  } else if (inIndex == 3) {
    api->CPhidgetSpatial_zeroGyro(m_handle);
  }
}

int CInstPhidgetsSpatial::R2L_GetInt(DWORD, WORD outIndex) {
  return outIndex >= 1 && outIndex <= 3 ? m_axes[outIndex - 1] : 0;
}

float CInstPhidgetsSpatial::R2L_GetFloat(DWORD, WORD outIndex) {
  if (outIndex >= 4 && outIndex <= 6) return static_cast<float>(m_sample.acceleration[outIndex - 4]);
  if (outIndex >= 7 && outIndex <= 9) return static_cast<float>(m_sample.angularRate[outIndex - 7]);
  if (outIndex >= 10 && outIndex <= 12) return static_cast<float>(m_sample.magneticField[outIndex - 10]);
  if (outIndex == 13) return m_orientation.tilt1();
  if (outIndex == 14) return m_orientation.tilt2();
  if (outIndex == 15) return m_orientation.heading();
  return 0;
}

void CInstPhidgetsSpatial::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  if (type == wb::phidgets::kSampleEvent) {
    const SpatialData& s = static_cast<SyncEvent<SpatialData>*>(event)->GetValue();
    // "!(x < 1000)" also refuses a value that is not a number.
    const bool goodField = s.magneticField[0] < 1000 && s.magneticField[1] < 1000 && s.magneticField[2] < 1000;
    if (goodField) {
      m_sample = s;
    } else {
      // Acceleration and angular rate are still taken; the rest of m_sample, the last good field
      // included, stays as it was.
      for (int i = 0; i < 3; ++i) {
        m_sample.acceleration[i] = s.acceleration[i];
        m_sample.angularRate[i] = s.angularRate[i];
      }
    }
    m_orientation.Add(m_sample.acceleration, m_sample.magneticField);
    // Fired after the window is updated, so a pull from output 4 onwards sees raw values and
    // orientation of the same step. They also fire when Add skipped the sample, with the former
    // tilts and heading.
    for (int out = 4; out <= 15; ++out) Fire(out);
    return;
  }
  CInstPhidgets::OnSyncEvent(event);
  if (type == wb::phidgets::kAttachEvent) {
    if (const wb::phidgets::Api* api = Library(); api && m_handle) {
      api->CPhidgetSpatial_getAccelerationAxisCount(m_handle, &m_axes[0]);
      api->CPhidgetSpatial_getGyroAxisCount(m_handle, &m_axes[1]);
      api->CPhidgetSpatial_getCompassAxisCount(m_handle, &m_axes[2]);
    }
    // Outputs 1-3 fire on attach even if the counts could not be read, then showing the previous
    // ones.
    for (int out = 1; out <= 3; ++out) Fire(out);
  }
}
