// The program the LinkFloor tests link around one floor's every object: it
// needs nothing itself, so whatever stays unresolved is the floor's.
int main() { return 0; }
