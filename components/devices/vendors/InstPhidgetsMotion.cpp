/*
 * Drives Phidgets motor, servo, stepper, analog and LED boards from numbered trigger inputs and
 * reports their readings on numbered outputs. A trigger passes through DeviceInput, and a null
 * result ends the call. On the motor, servo and stepper boards input 2 stores the chosen unit in
 * m_unit, and the per-unit inputs act on it, so the choice must come first. Board changes enter
 * through the callbacks set in SetHandlers, travel as sync events numbered by output, and end in
 * OnUnitBoardEvent. Readings rest in the Kept slot of their output's number, the LED brightness in
 * m_brightness.
 */
#include "components/devices/vendors/InstPhidgetsMotion.h"

#include <algorithm>
#include <climits>

#include "model/Connector.h"

WB_PHIDGETS_DEVICE(MotorControl, CPhidgetMotorControl_create, 62, 88, 89)
WB_PHIDGETS_DEVICE(AdvServo, CPhidgetAdvancedServo_create, 58, 130)
WB_PHIDGETS_DEVICE(Stepper, CPhidgetStepper_create, 122, 123)

// --- motor controller ---

void CInstPhidgetsMotorControl::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetMotorControl_set_OnVelocityChange_Handler(m_handle, &PostChosenUnitFloat<CInstPhidgetsMotorControl, 2>,
                                                        Cell());
  api.CPhidgetMotorControl_set_OnInputChange_Handler(m_handle, &PostDigitalInput<CInstPhidgetsMotorControl, 5>, Cell());
  api.CPhidgetMotorControl_set_OnSensorUpdate_Handler(
      m_handle, &PostIndexedValue<CInstPhidgetsMotorControl, int, 9, 2, int>, Cell());
  // The position arguments of the callback are left unused and the current position is read from
  // the library instead. Encoder 0 is posted as type 11, the slot that input 6 also writes.
  api.CPhidgetMotorControl_set_OnEncoderPositionChange_Handler(
      m_handle,
      [](wb::phidgets::Handle handle, void* user, int encoder, int, int) {
        auto* self = FromCell<CInstPhidgetsMotorControl>(user);
        const wb::phidgets::Api* lib = wb::phidgets::GetApi(false);
        if (!self || !lib) return 0;
        int position = 0;
        lib->CPhidgetMotorControl_getEncoderPosition(handle, 0, &position);
        self->PostSyncEvent(new SyncEvent<int>(encoder + 11, position));
        return 0;
      },
      Cell());
  api.CPhidgetMotorControl_set_OnBackEMFUpdate_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, int, double voltage) {
        if (auto* self = FromCell<CInstPhidgetsMotorControl>(user))
          self->PostSyncEvent(new SyncEvent<float>(12, static_cast<float>(voltage)));
        return 0;
      },
      Cell());
}

void CInstPhidgetsMotorControl::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api) return;
  // This is the unit chosen before the trigger; case 2 replaces m_unit and reads with the new
  // value.
  const int motor = m_unit;
  switch (inIndex) {
    case 2: {
      m_unit = InInt(2, triggerId);
      // The variables start from the kept values, so a getter that writes nothing leaves the
      // earlier reading in place. The outputs fire only after all three slots are stored, so that
      // whoever reads them sees values of the same motor.
      double v = Kept(2).f, lo = Kept(3).f, hi = Kept(4).f;
      api->CPhidgetMotorControl_getVelocity(m_handle, m_unit, &v);
      api->CPhidgetMotorControl_getAccelerationMin(m_handle, m_unit, &lo);
      api->CPhidgetMotorControl_getAccelerationMax(m_handle, m_unit, &hi);
      Kept(2).f = static_cast<float>(v);
      Kept(3).f = static_cast<float>(lo);
      Kept(4).f = static_cast<float>(hi);
      for (int out : {2, 3, 4}) Fire(out);
      break;
    }
    case 3:
      // The slot is set before the trigger goes out, because output 2 is read in answer to it. It
      // shows the requested velocity until a later reading replaces it.
      Kept(2).f = InFloat(3, triggerId);
      api->CPhidgetMotorControl_setVelocity(m_handle, motor, Kept(2).f);
      GetOutput(2)->SendTrigger(triggerId);
      break;
    case 4:
      api->CPhidgetMotorControl_setAcceleration(m_handle, motor, InFloat(4, triggerId));
      break;
    case 5:
      // Braking is limited to 0 to 100, so 130 is sent as 100; the velocity and acceleration above
      // are passed on as given.
      api->CPhidgetMotorControl_setBraking(m_handle, motor, std::clamp(InFloat(5, triggerId), 0.0f, 100.0f));
      break;
    case 6:
      Kept(11).i = InInt(6, triggerId);
      api->CPhidgetMotorControl_setEncoderPosition(m_handle, 0, Kept(11).i);
      GetOutput(11)->SendTrigger(triggerId);
      break;
    case 7:
      api->CPhidgetMotorControl_setBackEMFSensingState(m_handle, motor, InBool(7, triggerId) ? 1 : 0);
      break;
    default:
      break;
  }
}

void CInstPhidgetsMotorControl::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  // The flag marks the event types that belong to this board's own outputs: velocity is 2, and the
  // range 5 to 12 takes in the encoder at 11 and the back EMF at 12. A handler posting a new type
  // needs its number added here.
  OnUnitBoardEvent(event, type == 2 || (type >= 5 && type <= 12), &wb::phidgets::Api::CPhidgetMotorControl_getMotorCount);
}

// --- advanced servo ---

void CInstPhidgetsAdvServo::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetAdvancedServo_set_OnPositionChange_Handler(m_handle, &PostChosenUnitFloat<CInstPhidgetsAdvServo, 3>,
                                                         Cell());
  api.CPhidgetAdvancedServo_set_OnVelocityChange_Handler(m_handle, &PostChosenUnitFloat<CInstPhidgetsAdvServo, 4>,
                                                         Cell());
}

void CInstPhidgetsAdvServo::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // These act attached or not (the library refuses them while no board is there).
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex, true);
  if (!api) return;
  // Inputs 6-10: position, velocity limit, acceleration, position limits.
  using wb::phidgets::Api;
  // The setters stand in input order starting at 6, so input 8 reaches the third, setAcceleration;
  // moving one changes what an input does. A true result means that the input was dealt with here.
  if (SetChosenUnitFloat(*api, triggerId, inIndex, 6,
                         {&Api::CPhidgetAdvancedServo_setPosition, &Api::CPhidgetAdvancedServo_setVelocityLimit,
                          &Api::CPhidgetAdvancedServo_setAcceleration, &Api::CPhidgetAdvancedServo_setPositionMin,
                          &Api::CPhidgetAdvancedServo_setPositionMax}))
    return;
  const int servo = m_unit;
  switch (inIndex) {
    case 2:
      m_unit = InInt(2, triggerId);
      break;
    case 3: {
      // The servo type is set before the limits are read, because the limits depend on it. An
      // unlinked input 3 counts as type 1.
      api->CPhidgetAdvancedServo_setServoType(m_handle, servo, InLinked(3) ? InInt(3, triggerId) : 1);
      int (*const getters[])(wb::phidgets::Handle, int, double*) = {
          api->CPhidgetAdvancedServo_getVelocityMin,     api->CPhidgetAdvancedServo_getVelocityMax,
          api->CPhidgetAdvancedServo_getAccelerationMin, api->CPhidgetAdvancedServo_getAccelerationMax,
          api->CPhidgetAdvancedServo_getPositionMin,     api->CPhidgetAdvancedServo_getPositionMax};
      // Six values go into the slots from 5 on, so the order of the getters is the order of
      // outputs 5 to 10: velocity, acceleration and position, each as minimum then maximum.
      ReadChosenUnitFloats(getters, 6, 5);
      for (int out = 5; out <= 10; ++out) Fire(out);
      break;
    }
    case 4:
      api->CPhidgetAdvancedServo_setEngaged(m_handle, servo, InBool(4, triggerId) ? 1 : 0);
      break;
    case 5:
      api->CPhidgetAdvancedServo_setSpeedRampingOn(m_handle, servo, InBool(5, triggerId) ? 1 : 0);
      break;
    default:
      break;
  }
}

void CInstPhidgetsAdvServo::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  OnUnitBoardEvent(event, type == 3 || type == 4, &wb::phidgets::Api::CPhidgetAdvancedServo_getMotorCount,
                   &wb::phidgets::Api::CPhidgetAdvancedServo_getStopped);
}

// --- stepper ---

void CInstPhidgetsStepper::SetHandlers(const wb::phidgets::Api& api) {
  api.CPhidgetStepper_set_OnPositionChange_Handler(
      m_handle,
      [](wb::phidgets::Handle, void* user, int motor, long long position) {
        auto* self = FromCell<CInstPhidgetsStepper>(user);
        // Motors other than the chosen one are ignored, as output 3 has room for a single
        // position. The 64-bit position is cut to its low 32 bits: -5 stays -5, while 2147483648
        // wraps to -2147483648.
        if (self && motor == self->m_unit)
          self->PostSyncEvent(new SyncEvent<int>(3, static_cast<int>(static_cast<unsigned long long>(position) & 0xFFFFFFFFu)));
        return 0;
      },
      Cell());
  api.CPhidgetStepper_set_OnVelocityChange_Handler(m_handle, &PostChosenUnitFloat<CInstPhidgetsStepper, 4>, Cell());
  api.CPhidgetStepper_set_OnInputChange_Handler(m_handle, &PostDigitalInput<CInstPhidgetsStepper, 13>, Cell());
}

void CInstPhidgetsStepper::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api) return;
  // Inputs 5-7: velocity, acceleration and current limits.
  using wb::phidgets::Api;
  // Input 5 takes the first setter, 6 the second and 7 the third.
  if (SetChosenUnitFloat(*api, triggerId, inIndex, 5,
                         {&Api::CPhidgetStepper_setVelocityLimit, &Api::CPhidgetStepper_setAcceleration,
                          &Api::CPhidgetStepper_setCurrentLimit}))
    return;
  const int motor = m_unit;
  switch (inIndex) {
    // Choosing a motor refreshes its whole state, outputs 2 to 12, so that nothing of the previous
    // motor remains on show. As the locals start from the kept values, a getter that writes
    // nothing leaves the old reading.
    case 2: {
      m_unit = InInt(2, triggerId);
      int stopped = Kept(2).b ? 1 : 0;
      api->CPhidgetStepper_getStopped(m_handle, m_unit, &stopped);
      Kept(2).b = stopped == 1;
      long long position = Kept(3).i;
      api->CPhidgetStepper_getCurrentPosition(m_handle, m_unit, &position);
      Kept(3).i = static_cast<int>(static_cast<unsigned long long>(position) & 0xFFFFFFFFu);
      int (*const getters[])(wb::phidgets::Handle, int, double*) = {
          api->CPhidgetStepper_getVelocity,        api->CPhidgetStepper_getVelocityMin,
          api->CPhidgetStepper_getVelocityMax,     api->CPhidgetStepper_getAccelerationMin,
          api->CPhidgetStepper_getAccelerationMax, api->CPhidgetStepper_getCurrentMin,
          api->CPhidgetStepper_getCurrentMax};
      // Seven values fill slots 4 to 10. The position limits for 11 and 12 are read separately
      // because they are 64-bit integers, not doubles.
      ReadChosenUnitFloats(getters, 7, 4);
      long long lo = Kept(11).i, hi = Kept(12).i;
      api->CPhidgetStepper_getPositionMin(m_handle, m_unit, &lo);
      api->CPhidgetStepper_getPositionMax(m_handle, m_unit, &hi);
      // Limits are clamped where positions wrap: a maximum of 5000000000 becomes 2147483647, still
      // a large limit, while its low 32 bits would read 705032704.
      Kept(11).i = static_cast<int>(std::clamp<long long>(lo, INT_MIN, INT_MAX));
      Kept(12).i = static_cast<int>(std::clamp<long long>(hi, INT_MIN, INT_MAX));
      for (int out = 2; out <= 12; ++out) Fire(out);
      break;
    }
    case 3:
      api->CPhidgetStepper_setEngaged(m_handle, motor, InBool(3, triggerId) ? 1 : 0);
      break;
    case 4:
      api->CPhidgetStepper_setTargetPosition(m_handle, motor, static_cast<long long>(InInt(4, triggerId)));
      break;
    // The trigger alone makes the present position zero; the value at input 8 is not read. The
    // slot is cleared before output 3 is triggered, so readers get 0.
    case 8:
      Kept(3).i = 0;
      api->CPhidgetStepper_setCurrentPosition(m_handle, motor, 0);
      GetOutput(3)->SendTrigger(triggerId);
      break;
    default:
      break;
  }
}

void CInstPhidgetsStepper::OnSyncEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  // Positions and velocity arrive as 3 and 4, and the digital inputs are numbered from 13. Outputs
  // 5 to 12 have no events of their own and change only when a motor is chosen.
  OnUnitBoardEvent(event, type == 3 || type == 4 || (type >= 13 && type <= 16),
                   &wb::phidgets::Api::CPhidgetStepper_getMotorCount, &wb::phidgets::Api::CPhidgetStepper_getStopped);
}

// --- analog outputs ---

void CInstPhidgetsAnalog::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api || inIndex > 9) return;
  // Inputs come in pairs per channel, even for enable and odd for voltage: 2 and 3 serve channel
  // 0, 8 and 9 channel 3. The voltage is limited to -10 to 10.
  if (inIndex % 2 == 0) api->CPhidgetAnalog_setEnabled(m_handle, inIndex / 2 - 1, InBool(inIndex, triggerId) ? 1 : 0);
  else api->CPhidgetAnalog_setVoltage(m_handle, (inIndex - 1) / 2 - 1, std::clamp(InFloat(inIndex, triggerId), -10.0f, 10.0f));
}

// --- LED controller ---

void CInstPhidgetsLED::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const wb::phidgets::Api* api = DeviceInput(triggerId, inIndex);
  if (!api) return;
  switch (inIndex) {
    case 2:
      m_led = InInt(2, triggerId);
      // The brightness is read straight into the member that R2L_GetInt returns, so it must come
      // before the trigger on output 2.
      api->CPhidgetLED_getBrightness(m_handle, m_led, &m_brightness);
      GetOutput(2)->SendTrigger(triggerId);
      break;
    case 3:
      // The clamped value is the one stored, so after an input of 150 output 2 reports 100, the
      // same as was sent.
      m_brightness = std::clamp(InInt(3, triggerId), 0, 100);
      api->CPhidgetLED_setBrightness(m_handle, m_led, m_brightness);
      GetOutput(2)->SendTrigger(triggerId);
      break;
    case 4:
      // Inputs count from 0 and the library's settings from 1, so 0 is sent as 1 and 3 as 4;
      // larger values also give 4. The current limit below works the same way.
      api->CPhidgetLED_setVoltage(m_handle, std::clamp(InInt(4, triggerId) + 1, 1, 4));
      break;
    case 5:
      api->CPhidgetLED_setCurrentLimit(m_handle, std::clamp(InInt(5, triggerId) + 1, 1, 4));
      break;
    default:
      break;
  }
}

int CInstPhidgetsLED::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  if (outIndex == 2) return static_cast<int>(m_brightness);
  return CInstPhidgets::R2L_GetInt(triggerId, outIndex);
}

// The base class handles the event first, so the attach is already processed when the LED count is
// read into slot 1. Output 1 fires even when the count could not be read, and then shows the value
// kept before.
void CInstPhidgetsLED::OnSyncEvent(SyncEventBase* event) {
  CInstPhidgets::OnSyncEvent(event);
  if (event->GetTypeCode() == wb::phidgets::kAttachEvent) {
    if (const wb::phidgets::Api* api = Library(); api && m_handle) api->CPhidgetLED_getLEDCount(m_handle, &Kept(1).i);
    Fire(1);
  }
}
