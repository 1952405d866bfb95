x86_32; float a; movaps xmm0, a; x86_64; addps xmm0, xmm0; x86_64_32; xorps xmm1, xmm1;
