x86_64;
mov rax, [rcx+16];
movaps xmm0, [rax+rdx*4];
x86_32;
mov eax, [ecx+edx*4+8];
movaps xmm0, [eax];
