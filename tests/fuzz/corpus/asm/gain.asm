streamin in0;
streamout out0;
float gain=0.5;
movaps xmm0, in0;
mulps xmm0, gain;
movaps out0, xmm0;
