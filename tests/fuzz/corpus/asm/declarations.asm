memin m; memrefin r; floatarrayin fa; double d=1.5e+10; bool b=true;
cvtps2pd xmm0, xmm1; // comment
/* block */ cmpps xmm0, xmm1, 1;
