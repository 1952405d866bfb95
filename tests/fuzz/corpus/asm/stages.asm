stage0;
float t[4]=rand(-1,1);
int n=3;
stage2;
loop: dec eax; jnz loop;
stage3;
fld1; fstp st(0);
